/*
 * Drives the physics components through a small test world and checks what scripts on the objects
 * hear and what transforms, queries and logs report. The fixture builds the objects, tests advance
 * the world in fixed steps of 0.02 s, and helper behaviours act from inside the callbacks: they
 * write events down, destroy, reparent or move things. Recorders share one event list that is
 * compared line by line, so the order of delivery is checked as well as the content.
 */
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/reflect/registry.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Writes down every physics callback it hears, as "label event other".
struct Recorder : Behaviour {
    // Points at the fixture's list and is not owned here. It must be set before the first
    // callback, because note() writes through it without a check.
    std::vector<std::string>* out = nullptr;
    std::string label;
    float lastRelativeSpeed = 0;
    std::string lastOtherTag;
    // Copies names and tags as text, so the list stays readable after the objects it speaks of are
    // gone.
    void note(const std::string& what, const Collider& other) {
        out->push_back(label + " " + what + " " + other.gameObject().name);
        lastOtherTag = other.gameObject().tag;
    }
    void onTriggerEnter(Collider& o) override { note("enter", o); }
    void onTriggerExit(Collider& o) override { note("exit", o); }
    void onCollisionEnter(const Collision& c) override {
        note("hit", *c.collider);
        // Only the size is kept, so a test can check how hard the hit was but not its direction.
        lastRelativeSpeed = glm::length(c.relativeVelocity);
    }
    void onCollisionExit(const Collision& c) override { note("part", *c.collider); }
};

// Destroys whatever enters it.
struct Shredder : Behaviour {
    // The destroy is only asked for here; the object lives on until the end of the frame, so other
    // listeners to the same enter can still use it.
    void onTriggerEnter(Collider& o) override { gameObject().engine().destroy(&o.gameObject()); }
};

// Takes objects tagged "Player" in as children while they are inside, as a carrying volume does.
struct Carrier : Behaviour {
    // The tag is read from the object that holds the collider, not from its body's object, so a
    // collider on an untagged child would not be taken in.
    void onTriggerEnter(Collider& o) override {
        if (o.gameObject().compareTag("Player"))
            o.gameObject().setParent(&gameObject(), true);
    }
    // Leaves the object without a parent, even if it had one before it came in.
    void onTriggerExit(Collider& o) override {
        if (o.gameObject().compareTag("Player"))
            o.gameObject().setParent(nullptr, true);
    }
};

// Walks its body along +x at a set speed each physics step.
struct Walker : Behaviour {
    float speed = 4.0f;
    // Keeps the vertical speed the simulation has given the body, so gravity still works on it,
    // and clears any sideways drift along z. Needs a Rigidbody on the same object.
    void fixedUpdate() override {
        Rigidbody* rb = gameObject().getComponent<Rigidbody>();
        rb->setVelocity({speed, rb->velocity().y, 0});
    }
};

// Moves its object along +x each physics step.
struct Mover : Behaviour {
    float speed = 2.0f;
    // Moves the transform rather than a body. With steps of 0.02 s, a speed of 2 gives 0.04 m a
    // step and 2 m in fifty.
    void fixedUpdate() override { transform().translate({speed * Time::deltaTime(), 0, 0}, Space::World); }
};

// The helpers hand back references to objects that live in the world, so a reference is good only
// until its object is destroyed.
class PhysicsComponentsTest : public ::testing::Test {
protected:
    // The box is 1 m thick and centred at y = -0.5, which puts its top at y = 0: a ball of radius
    // 0.5 comes to rest with its centre at 0.5. It has no Rigidbody and so stays put.
    GameObject& ground() {
        GameObject& g = w.create("Ground");
        g.transform().setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>().setSize({100, 1, 100});
        return g;
    }
    // The body is dynamic and falls unless the test turns gravity off or makes it kinematic.
    GameObject& ball(const std::string& name, Vec3 at, float radius = 0.5f) {
        GameObject& g = w.create(name);
        g.transform().setPosition(at);
        g.addComponent<Rigidbody>();
        g.addComponent<SphereCollider>().setRadius(radius);
        return g;
    }
    // Hooks the recorder up before any step can call it. Tests give labels in lower case and
    // object names in upper case, so a line such as "ball hit Ground" shows who heard the event
    // and who it was about.
    Recorder& recorder(GameObject& g, const std::string& label) {
        Recorder& r = g.addComponent<Recorder>();
        r.out = &events;
        r.label = label;
        return r;
    }
    // Before the world: recorders still write here while the world shuts down.
    std::vector<std::string> events;
    engine::testing::TestWorld w;
};

} // namespace

// The ball's centre drops from 5 to 0.5, which takes about 0.96 s or 48 steps. The other steps
// leave it lying on the ground, where a lasting contact must add neither a second hit nor a part.
TEST_F(PhysicsComponentsTest, ABodyFallsItsTransformFollowsAndItHitsTheGroundOnce) {
    ground();
    GameObject& b = ball("Ball", {0, 5, 0});
    Recorder& r = recorder(b, "ball");
    w.stepFixed(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.03f);
    ASSERT_EQ(events, std::vector<std::string>({"ball hit Ground"}));
    EXPECT_GT(r.lastRelativeSpeed, 8.0f) << "about 9.4 m/s after a fall of 4.5 m";
}

// The volume reaches from x = -1 to 1 and the foot has a radius of 0.2, so at 0.08 m a step it
// enters after about 35 steps and is out after about 65. The player has no collider of its own: it
// hears the events only because its body carries the foot's shape.
TEST_F(PhysicsComponentsTest, TriggerCallbacksReachTheShapesObjectAndItsBodysObjectWithTheOthersTag) {
    GameObject& volume = w.create("Volume");
    volume.tag = "Finish";
    volume.addComponent<BoxCollider>().setIsTrigger(true);
    volume.getComponent<BoxCollider>()->setSize({2, 2, 2});
    recorder(volume, "volume");

    GameObject& player = w.create("Player");
    player.tag = "Player";
    player.transform().setPosition({-4, 0, 0});
    Rigidbody& body = player.addComponent<Rigidbody>();
    body.setUseGravity(false);
    GameObject& foot = w.create("Foot", &player);
    foot.addComponent<SphereCollider>().setRadius(0.2f);
    recorder(foot, "foot");
    Recorder& onBody = recorder(player, "player");

    body.setVelocity({4, 0, 0});
    w.stepFixed(100);
    // For each event the side made first is told first; on the other side the shape's own object
    // hears it before the body's object.
    const std::vector<std::string> expected{"volume enter Foot", "foot enter Volume", "player enter Volume",
                                            "volume exit Foot",  "foot exit Volume",  "player exit Volume"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(onBody.lastOtherTag, "Finish");
    EXPECT_EQ(volume.getComponent<Recorder>()->lastOtherTag, "Untagged") << "the foot object carries no tag";
}

// The crate sits still inside the trigger, so the first step brings the enter and the destroy
// request together. Both sides must still get their enter, and later their exit, although one of
// them is on its way out.
TEST_F(PhysicsComponentsTest, DestroyingTheOtherSideInsideACallbackStillGivesItsExit) {
    GameObject& shredder = w.create("Shredder");
    shredder.addComponent<BoxCollider>().setIsTrigger(true);
    shredder.addComponent<Shredder>();
    recorder(shredder, "shredder");
    GameObject& b = ball("Crate", {0, 0, 0});
    b.getComponent<Rigidbody>()->setUseGravity(false);
    recorder(b, "crate");
    // The plain reference b is of no use once the object is gone; the Ref can still be asked and
    // then reads as empty.
    Ref<GameObject> crate(&b);
    w.stepFixed(1);
    w.step(1); // the destroy is carried out at the end of the frame
    EXPECT_FALSE(crate);
    // The body goes first as the crate is switched off; its recorder, later in the
    // component order, is still on then and hears the exit too.
    const std::vector<std::string> expected{"shredder enter Crate", "crate enter Shredder",
                                            "shredder exit Crate", "crate exit Shredder"};
    EXPECT_EQ(events, expected);
    // Further steps must not report the same pair as ended a second time.
    w.stepFixed(5);
    EXPECT_EQ(events.size(), 4u);
}

// The ball is kinematic so that it hangs inside the volume without falling; the only thing that
// can end the pair is the switch on the box.
TEST_F(PhysicsComponentsTest, DisablingAVolumeWithSomethingInsideEndsThePairForBothSides) {
    GameObject& volume = w.create("Volume");
    BoxCollider& box = volume.addComponent<BoxCollider>();
    box.setIsTrigger(true);
    recorder(volume, "volume");
    GameObject& b = ball("Ball", {0, 0, 0});
    b.getComponent<Rigidbody>()->setIsKinematic(true);
    recorder(b, "ball");
    w.stepFixed(1);
    // Drops the two enters of the first step, so the counts below start at zero: two exits, then
    // two fresh enters make four.
    events.clear();
    box.setEnabled(false);
    EXPECT_EQ(events, std::vector<std::string>({"volume exit Ball", "ball exit Volume"}))
        << "delivered before setEnabled returns";
    // While the box is off, the ball still inside it must not start a new pair.
    w.stepFixed(3);
    EXPECT_EQ(events.size(), 2u);
    box.setEnabled(true);
    w.stepFixed(1);
    EXPECT_EQ(events.size(), 4u) << "entered again";
}

// The zone is 3 m wide and spans y = 0 to 1, as does the capsule, so the player stands inside it
// from the start. Reparenting happens within a physics callback, and the body must then follow its
// new parent without being thrown off its place.
TEST_F(PhysicsComponentsTest, AVolumeThatTakesThePlayerAsAChildCarriesItAlong) {
    ground();
    GameObject& platform = w.create("Platform");
    platform.transform().setPosition({0, 0.5f, 0});
    BoxCollider& zone = platform.addComponent<BoxCollider>();
    zone.setIsTrigger(true);
    zone.setSize({3, 1, 3});
    platform.addComponent<Carrier>();

    GameObject& player = w.create("Player");
    player.tag = "Player";
    player.transform().setPosition({0, 0.5f, 0});
    Rigidbody& body = player.addComponent<Rigidbody>();
    body.setConstraints(Freeze::PositionY | Freeze::Rotation); // as the character motor does on the ground
    player.addComponent<CapsuleCollider>().setHeight(1.0f);
    w.stepFixed(2);
    // Stops the test here if the player was not taken in, since the carrying checks would mean
    // nothing.
    ASSERT_EQ(player.parent(), &platform);

    Mover& mover = platform.addComponent<Mover>();
    w.stepFixed(50); // one second at 2 m/s
    EXPECT_NEAR(platform.transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(player.transform().position().x, 2.0f, 0.05f) << "carried with the platform";
    EXPECT_NEAR(player.transform().localPosition().x, 0.0f, 0.05f);

    // Walking off the far edge lets go of it.
    mover.speed = 0;
    // The platform now stands at x = 2, so its zone ends at 3.5. Forty steps at 4 m/s make 3.2 m,
    // which takes the player from 2 to about 5.2, well past that edge.
    player.addComponent<Walker>();
    w.stepFixed(40);
    EXPECT_EQ(player.parent(), nullptr);
    EXPECT_GT(player.transform().position().x, 3.5f);
}

// The bones stand in a column, hips at 1.0, spine at 1.5 and head at 1.95. While they are
// kinematic their transforms lead and the bodies follow; once they are dynamic the bodies lead,
// and only the joints keep them together.
TEST_F(PhysicsComponentsTest, ARagdollHeldKinematicGoesLimpWhenItsBonesTurnDynamic) {
    ground();
    GameObject& root = w.create("Pedestrian");
    root.transform().setPosition({0, 1.0f, 0});
    GameObject& hips = w.create("Hips", &root);
    hips.transform().setLocalPosition({0, 0.0f, 0});
    GameObject& spine = w.create("Spine", &hips);
    spine.transform().setLocalPosition({0, 0.5f, 0});
    GameObject& head = w.create("Head", &spine);
    head.transform().setLocalPosition({0, 0.45f, 0});
    std::vector<GameObject*> bones{&hips, &spine, &head};
    for (GameObject* b : bones) {
        Rigidbody& rb = b->addComponent<Rigidbody>();
        rb.setIsKinematic(true);
        rb.setMass(10);
        b->addComponent<SphereCollider>().setRadius(0.15f);
    }
    CharacterJoint& lower = spine.addComponent<CharacterJoint>();
    // Each joint sits on the upper bone and names the body below it, so the chain runs head to
    // spine to hips.
    lower.connectedBody = hips.getComponent<Rigidbody>();
    lower.axis = {0, 1, 0};
    lower.swingAxis = {1, 0, 0};
    HingeJoint& neck = head.addComponent<HingeJoint>();
    neck.connectedBody = spine.getComponent<Rigidbody>();
    neck.axis = {1, 0, 0};
    w.stepFixed(20);
    EXPECT_NEAR(head.transform().position().y, 1.95f, 1e-4f) << "held up by the animation";
    // The animation moves the root; kinematic bones follow their transforms.
    root.transform().setPosition({1, 1.0f, 0});
    w.stepFixed(2);
    EXPECT_NEAR(hips.getComponent<Rigidbody>()->position().x, 1.0f, 1e-4f);

    // All three are released together: a bone left kinematic would go on holding up whatever is
    // jointed to it.
    for (GameObject* b : bones)
        b->getComponent<Rigidbody>()->setIsKinematic(false);
    // Tips the column over, as it might otherwise stay balanced. VelocityChange takes no account
    // of the 10 kg, so the hips start at 3 m/s.
    hips.getComponent<Rigidbody>()->addForce({0, 0, 3}, ForceMode::VelocityChange);
    w.stepFixed(150);
    EXPECT_LT(head.transform().position().y, 0.6f) << "fallen over";
    // The bones started 0.45 m apart, and falling must not pull them away from each other.
    const float spineToHead = glm::length(head.transform().position() - spine.transform().position());
    EXPECT_NEAR(spineToHead, 0.45f, 0.05f) << "the neck joint holds";
}

TEST_F(PhysicsComponentsTest, ChangingAnObjectsLayerAtRunTimeChangesWhatItMeets) {
    Log::clearHistory();
    w->settings().setLayersCollide(0, 9, false);
    GameObject& g = ground();
    g.layer = 9; // the ground starts on a layer the ball does not meet
    GameObject& b = ball("Ball", {0, 2, 0});
    // In 1.2 s of free fall the ball drops about 7 m, from 2 to around -5, so it is far below the
    // ground when checked.
    w.stepFixed(60);
    EXPECT_LT(b.transform().position().y, -1.0f) << "fell through";
    // The ball is falling at nearly 12 m/s by now; without this it would begin the second drop at
    // that speed.
    b.getComponent<Rigidbody>()->setVelocity({0, 0, 0});
    b.transform().setPosition({0, 2, 0});
    // Assigning the layer is all the test does: the existing shape has to take it up without being
    // made again by hand.
    g.layer = 0;
    w.stepFixed(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.03f);
}

// Queries are asked both after steps and straight after an object is made, and must name the
// component behind each shape, or no body where the collider has none.
TEST_F(PhysicsComponentsTest, QueriesNameCollidersBodiesAndFollowScaledAndMovedObjects) {
    GameObject& parent = w.create("Parent");
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& wall = w.create("Wall", &parent);
    wall.transform().setLocalPosition({0, 0, 5}); // world z = 10
    BoxCollider& box = wall.addComponent<BoxCollider>();
    w.stepFixed(1);
    auto hit = Physics::raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &box);
    EXPECT_EQ(hit->rigidbody, nullptr);
    EXPECT_NEAR(hit->distance, 9.0f, 1e-4f) << "the unit box is two metres wide under the scale";

    // This sets the world position, so the parent's scale does not double it: the centre is at 20
    // and the near face at 19.
    wall.transform().setPosition({0, 0, 20});
    w.stepFixed(1);
    hit = Physics::raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 19.0f, 1e-4f) << "a static collider moved by code";

    GameObject& b = ball("Ball", {0, 0, 3});
    b.getComponent<Rigidbody>()->setUseGravity(false);
    // No step comes between making the ball and this ray, so new shapes must be open to queries at
    // once. At z = 3 the ball is in front of the wall.
    hit = Physics::raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidbody, b.getComponent<Rigidbody>());
    // The sphere reaches from z = -10 to 30 and takes in both. The ball is nearer its centre, yet
    // the box is listed first, because the order is that of making.
    const auto found = Physics::overlapSphere({0, 0, 10}, 20);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], &box) << "made first";
}

TEST_F(PhysicsComponentsTest, ABadShapeIsSkippedWithALineNamingItsObjectAndABadNewSizeIsRefused) {
    LogCapture log;
    // A held object lets the size be set before the shape is made, so the bad value meets the
    // shape's creation at release.
    GameObject& g = w->createHeldObject("Broken");
    BoxCollider& box = g.addComponent<BoxCollider>();
    box.setSize({1, 0, 1}); // as a scene file might author it
    w->release(g);
    EXPECT_EQ(log.count("box on 'Broken'"), 1u);
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10)) << "skipped";
    box.setSize({1, 1, 1});
    EXPECT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10)) << "made once the size is good";
    // Now a good shape exists, so the refusal must leave both the stored size and the shape as
    // they were; the last ray still has to hit.
    box.setSize({1, -1, 1});
    EXPECT_EQ(log.count("box on 'Broken'"), 2u);
    EXPECT_EQ(box.size(), Vec3(1, 1, 1)) << "the bad value is refused";
    EXPECT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10));
}

// Two components sharing one body would both drive it, so assignment must hand over the mass and
// the kinematic flag but not the body itself. B is held until the copy is done, and its body is
// then made from the copied values.
TEST_F(PhysicsComponentsTest, ACopiedRigidbodyTakesTheSettingsButMakesItsOwnBody) {
    GameObject& a = ball("A", {0, 0, 0});
    Rigidbody& first = *a.getComponent<Rigidbody>();
    first.setMass(7);
    first.setIsKinematic(true);
    GameObject& b = w->createHeldObject("B");
    Rigidbody& second = b.addComponent<Rigidbody>();
    second = first;
    w->release(b);
    EXPECT_FLOAT_EQ(second.mass(), 7.0f);
    EXPECT_TRUE(second.isKinematic());
    EXPECT_TRUE(second.body());
    EXPECT_NE(second.body(), first.body());
}

// The rear wheels push with 3000 N in all on 800 kg, or 3.75 m/s² at best. Over 3 s that would
// give about 11 m/s and 17 m, so the limits of 3 m/s and 4 m leave wide room for slip and
// settling.
TEST_F(PhysicsComponentsTest, AWheeledVehicleDrivesAndPlacesItsWheelVisuals) {
    ground();
    GameObject& car = w.create("Car");
    car.transform().setPosition({0, 0.55f, 0});
    Rigidbody& rb = car.addComponent<Rigidbody>();
    rb.setMass(800);
    rb.setCenterOfMass({0, -0.3f, 0});
    car.addComponent<BoxCollider>().setSize({1.8f, 0.6f, 4.0f});
    car.getComponent<BoxCollider>()->setCenter({0, 0.3f, 0});
    WheelVehicleBody& v = car.addComponent<WheelVehicleBody>();
    std::vector<GameObject*> visuals;
    for (int i = 0; i < 4; ++i) {
        VehicleWheel wheel;
        // Odd wheels go to +x and even ones to -x, the first two in front: wheel 2 is the rear one
        // at x = -0.8.
        wheel.connectionPoint = {i % 2 ? 0.8f : -0.8f, 0.0f, i < 2 ? 1.4f : -1.4f};
        wheel.radius = 0.35f;
        wheel.isFront = i < 2;
        visuals.push_back(&w.create("Wheel" + std::to_string(i), &car));
        // Points at the object's transform and not into the visuals list, so it stays good when
        // that list grows.
        wheel.visual = &visuals.back()->transform();
        v.wheels.push_back(wheel);
    }
    v.setEngineForce(2, 1500); // set before the vehicle exists: kept for it
    v.setEngineForce(3, 1500);
    w.stepFixed(150);
    EXPECT_TRUE(v.isReady());
    EXPECT_GT(car.transform().position().z, 4.0f);
    EXPECT_GT(v.forwardSpeed(), 3.0f);
    EXPECT_TRUE(v.isGrounded(0));
    const Vec3 visual = visuals[2]->transform().position();
    const Vec3 expected = car.transform().transformPoint({-0.8f, 0, -1.4f});
    EXPECT_NEAR(visual.x, expected.x, 0.02f);
    EXPECT_NEAR(visual.z, expected.z, 0.02f);
    EXPECT_LT(visual.y, expected.y) << "hangs below its suspension top";
    LogCapture log;
    // The wheels are numbered 0 to 3; a number outside that is answered with a log line.
    v.setSteering(7, 10);
    EXPECT_TRUE(log.contains("no wheel 7"));
}

// Fields are looked up by name, so renaming one fails here, while extra fields pass unnoticed.
TEST_F(PhysicsComponentsTest, ThePhysicsComponentsAreRegisteredWithTheirAuthoredFields) {
    const auto& reg = reflect::Registry::instance();
    const std::pair<const char*, std::vector<const char*>> expected[] = {
        {"Rigidbody",
         {"mass", "useGravity", "isKinematic", "constraints", "drag", "angularDrag", "centerOfMass"}},
        {"BoxCollider", {"center", "size", "isTrigger", "enabled"}},
        {"SphereCollider", {"center", "radius", "isTrigger"}},
        {"CapsuleCollider", {"center", "radius", "height", "direction", "isTrigger"}},
        {"MeshCollider", {"vertices", "triangles", "isTrigger"}},
        {"HingeJoint", {"connectedBody", "anchor", "axis", "useLimits", "limits"}},
        {"CharacterJoint", {"connectedBody", "swingAxis", "lowTwistLimit", "highTwistLimit", "swing1Limit"}},
        {"WheelVehicleBody", {"wheels"}},
    };
    for (const auto& [name, fields] : expected) {
        const reflect::ClassInfo* c = reg.find(name);
        ASSERT_NE(c, nullptr) << name;
        for (const char* f : fields)
            EXPECT_NE(c->findField(f), nullptr) << name << "." << f;
    }
    // The registry hands back a base type, so the cast shows that the name really makes a
    // BoxCollider.
    auto made = reg.create("BoxCollider");
    EXPECT_NE(dynamic_cast<BoxCollider*>(made.get()), nullptr);
}
