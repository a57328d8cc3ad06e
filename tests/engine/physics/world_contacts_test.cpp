/*
 * Checks the contact events that the world queues when pairs of shapes begin and end. Steps find
 * new and finished pairs, while switching off, relayering or destroying a shape ends its pairs
 * within the call; drain() takes out whatever has been queued so far. Tests drain between stages,
 * since events left over would be counted in the next one.
 */
#include "tests/engine/physics/world_fixture.h"

#include <algorithm>

using namespace engine;
using physics_test::WorldTest;

namespace {

// Counts by type alone, for checks where the order of events does not matter.
int countOf(const std::vector<ContactEvent>& events, ContactEventType type) {
    return int(
        std::count_if(events.begin(), events.end(), [&](const ContactEvent& e) { return e.type == type; }));
}

} // namespace

// At 0.1 m a step the ball touches the volume when its centre is at -1.5, after about 35 steps,
// and leaves at 1.5, after about 65. Draining every step and keeping it all would show any repeat
// during the time inside.
TEST_F(WorldTest, ABodyPassingThroughATriggerGivesOneEnterAndOneExit) {
    world.setGravity({0, 0, 0});
    const ShapeId volume = staticShape(box({2, 2, 2}, 0, true), {0, 0, 0});
    const BodyId b = body({-5, 0, 0});
    const ShapeId ball = attach(b, sphere(0.5f));
    world.setVelocity(b, {5, 0, 0});
    std::vector<ContactEvent> all;
    for (int i = 0; i < 150; ++i) {
        world.step(0.02f);
        for (auto& e : drain())
            all.push_back(e);
    }
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, ContactEventType::TriggerEnter);
    EXPECT_EQ(all[1].type, ContactEventType::TriggerExit);
    EXPECT_EQ(all[0].first, volume) << "the earlier-made shape comes first";
    EXPECT_EQ(all[0].second, ball);
}

// Trigger pairs arise with kinematic bodies as well, and between two triggers, as long as the
// layers collide and not both shapes are static. The solid box and the ball make no pair, as
// neither is a trigger and neither is dynamic.
TEST_F(WorldTest, TriggerPairsNeedABodyOnOneSideAndCollidingLayers) {
    world.setGravity({0, 0, 0});
    staticShape(box({2, 2, 2}, 0, true), {0, 0, 0});
    staticShape(box({1, 1, 1}), {0, 0, 0}); // static inside static: never a pair
    const BodyId kinematic = body({0, 0, 0}, 1, true);
    attach(kinematic, sphere(0.3f, 5));
    const BodyId other = body({0, 0, 0}, 1, true);
    attach(other, sphere(0.3f, 6, true)); // a trigger meets the trigger volume too
    world.setLayersCollide(0, 6, false);
    world.step(0.02f);
    auto events = drain();
    ASSERT_EQ(events.size(), 2u) << "the volume with the ball, and the layer-6 trigger with the ball";
    EXPECT_EQ(countOf(events, ContactEventType::TriggerEnter), 2);
    // Layer 0 holds both static boxes, so the layer-6 trigger now meets the solid box as well as
    // the volume: two enters.
    world.setLayersCollide(0, 6, true);
    world.step(0.02f);
    events = drain();
    EXPECT_EQ(countOf(events, ContactEventType::TriggerEnter), 2)
        << "the volume now meets the layer-6 trigger";
}

// The ball is inside both volumes and never moves, so the pairs change only through the calls made
// on the shapes.
TEST_F(WorldTest, DisablingDestroyingOrRelayeringAShapeEndsItsPairsAtOnce) {
    world.setGravity({0, 0, 0});
    const ShapeId a = staticShape(box({2, 2, 2}, 0, true), {0, 0, 0});
    const ShapeId b2 = staticShape(box({2, 2, 2}, 0, true), {0.5f, 0, 0});
    const BodyId b = body({0, 0, 0}, 1, true);
    const ShapeId ball = attach(b, sphere(0.3f));
    world.step(0.02f);
    ASSERT_EQ(drain().size(), 2u);

    // Only the pair with this volume ends; the ball's pair with the other one goes on without an
    // event.
    world.setEnabled(a, false);
    auto events = drain();
    ASSERT_EQ(events.size(), 1u) << "the exit is queued before the call returns";
    EXPECT_EQ(events[0].type, ContactEventType::TriggerExit);
    EXPECT_EQ(events[0].first, a);
    world.step(0.02f);
    EXPECT_TRUE(drain().empty()) << "a disabled shape makes no new pair";
    world.setEnabled(a, true);
    world.step(0.02f);
    EXPECT_EQ(countOf(drain(), ContactEventType::TriggerEnter), 1);

    // A new layer ends every pair of the shape, even those that are still allowed, and the next
    // step begins them again.
    world.setLayer(ball, 4);
    events = drain();
    EXPECT_EQ(countOf(events, ContactEventType::TriggerExit), 2);
    world.step(0.02f);
    EXPECT_EQ(countOf(drain(), ContactEventType::TriggerEnter), 2) << "still inside: the pairs begin anew";

    world.destroyShape(ball);
    events = drain();
    EXPECT_EQ(countOf(events, ContactEventType::TriggerExit), 2);
    // The exits still carry the id of the shape that has just been destroyed, so it can be
    // compared but no longer looked up in the world.
    EXPECT_TRUE(
        std::all_of(events.begin(), events.end(), [&](const ContactEvent& e) { return e.second == ball; }));
    (void)b2;
}

// The queue holds enter s1, enter s2 and exit s1. Taking out the events of s1 must keep their
// order and leave the one of s2 for the next drain.
TEST_F(WorldTest, QueuedEventsOfAShapeCanBeTakenOutBeforeItGoes) {
    world.setGravity({0, 0, 0});
    staticShape(box({2, 2, 2}, 0, true), {0, 0, 0});
    const BodyId b = body({0, 0, 0}, 1, true);
    const ShapeId s1 = attach(b, sphere(0.3f));
    const BodyId c = body({0, 0, 0}, 1, true);
    const ShapeId s2 = attach(c, sphere(0.3f));
    world.step(0.02f);
    world.setEnabled(s1, false); // its exit joins the queue after both enters
    std::vector<ContactEvent> taken;
    world.takeEventsInvolving(s1, taken);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].type, ContactEventType::TriggerEnter);
    EXPECT_EQ(taken[1].type, ContactEventType::TriggerExit);
    auto rest = drain();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].second, s2);
}

// The body jumps from one volume to the other between two steps, so a single step finds both
// changes. The exit has to come first, so that a listener is never told of the new volume while
// still counted in the old.
TEST_F(WorldTest, ExitsOfAStepComeBeforeItsEnters) {
    world.setGravity({0, 0, 0});
    const ShapeId left = staticShape(box({1, 1, 1}, 0, true), {0, 0, 0});
    const ShapeId right = staticShape(box({1, 1, 1}, 0, true), {3, 0, 0});
    const BodyId b = body({0, 0, 0}, 1, true);
    attach(b, sphere(0.2f));
    world.step(0.02f);
    // Throws away the enter of the left volume, which belongs to the setup.
    drain();
    world.setBodyPose(b, {{3, 0, 0}, Quat(1, 0, 0, 0)});
    world.step(0.02f);
    auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, ContactEventType::TriggerExit);
    EXPECT_EQ(events[0].first, left);
    EXPECT_EQ(events[1].type, ContactEventType::TriggerEnter);
    EXPECT_EQ(events[1].first, right);
}

TEST_F(WorldTest, ACollisionEnterCarriesTheVelocityItArrivedWith) {
    const ShapeId floor = ground();
    const BodyId b = body({0, 5, 0});
    const ShapeId ball = attach(b, sphere(0.5f));
    std::vector<ContactEvent> enters;
    Vec3 lastVelocity{0.0f};
    for (int i = 0; i < 100 && enters.empty(); ++i) {
        // Taken before the step, because the step that finds the contact also stops the ball.
        // Gravity adds about 0.2 m/s within one step, which the tolerance of 0.25 allows for.
        lastVelocity = world.velocity(b);
        world.step(0.02f);
        for (auto& e : drain())
            if (e.type == ContactEventType::CollisionEnter)
                enters.push_back(e);
    }
    ASSERT_EQ(enters.size(), 1u);
    const ContactEvent& e = enters[0];
    EXPECT_EQ(e.first, floor);
    EXPECT_EQ(e.second, ball);
    // Falling 4.5 m gives about 9.4 m/s; the event names the ball's velocity relative to the floor.
    EXPECT_NEAR(e.relativeVelocity.y, lastVelocity.y, 0.25f);
    EXPECT_LT(e.relativeVelocity.y, -8.0f);
    ASSERT_FALSE(e.contacts.empty());
    EXPECT_NEAR(e.contacts[0].normal.y, -1.0f, 1e-3f) << "from the ball (second) towards the floor (first)";
    steps(30);
    EXPECT_TRUE(drain().empty()) << "resting on the floor is the same pair: no exit, no second enter";
    // Thrown up at 8 m/s, the ball is more than a metre high after 0.2 s and has not come down
    // again, so one exit is all there can be.
    world.setVelocity(b, {0, 8, 0});
    steps(10);
    EXPECT_EQ(countOf(drain(), ContactEventType::CollisionExit), 1);
}

// Layers belong to shapes, not bodies. The mixed body lands on its upper box with its centre at
// 0.5, while its lower box, 1 m further down, ends up inside the ground without being pushed out.
TEST_F(WorldTest, LayersThatDoNotCollideLetBodiesPassAndChildShapesFollowTheirOwnLayer) {
    ground(9);
    world.setLayersCollide(8, 9, false);
    const BodyId ghost = body({0, 2, 0});
    attach(ghost, box({1, 1, 1}, 8));
    const BodyId mixed = body({5, 2, 0});
    attach(mixed, box({1, 1, 1}, 0));
    attach(mixed, box({1, 1, 1}, 8), {0, -1, 0}); // goes through; the one above lands
    steps(100);
    EXPECT_LT(world.bodyPose(ghost).position.y, -5.0f) << "fell through";
    EXPECT_NEAR(world.bodyPose(mixed).position.y, 0.5f, 0.05f) << "held up by its default-layer shape only";
}

// All three shapes overlap, yet none can be moved by a contact, so no collision is reported.
// Making one body dynamic gives it a pair with the static box and one with the other body; those
// two still make none between them.
TEST_F(WorldTest, TwoKinematicBodiesOrAKinematicAndAStaticShapeMakeNoCollisionPair) {
    world.setGravity({0, 0, 0});
    staticShape(box({2, 2, 2}), {0, 0, 0});
    const BodyId k1 = body({0, 0, 0}, 1, true);
    attach(k1, sphere(0.5f));
    const BodyId k2 = body({0.2f, 0, 0}, 1, true);
    attach(k2, sphere(0.5f));
    steps(3);
    EXPECT_TRUE(drain().empty());
    world.setKinematic(k2, false);
    world.step(0.02f);
    EXPECT_EQ(countOf(drain(), ContactEventType::CollisionEnter), 2) << "the dynamic one meets both";
}
