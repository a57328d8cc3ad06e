/*
 * Plays the humanoid content graph, and a small fixture graph built on the humanoid clip library,
 * and measures what comes out: root speed, foot contacts, joint angles and the states passed
 * through. The tests set parameters or cross-fade to a state, step a world with a fixed frame and
 * then compare. Their waiting times are tied to the fade times and exit times of the graphs, so a
 * change to the content can move a check into the wrong state.
 */
#include "tests/engine/anim/anim_fixtures.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace engine;
using namespace anim_test;

namespace {

// Drives the locomotion parameters the way the character motor does: damped, every frame.
struct Driver : Behaviour {
    float walk = 0;
    // Needs an Animator on the same object. Damping moves the parameter towards walk over several
    // frames, so a test may change walk in one jump and must then wait for the blend to settle.
    void update() override {
        Animator* a = gameObject().getComponent<Animator>();
        a->setFloat("Walk", walk, 0.1f, Time::deltaTime());
        a->setFloat("Turn", 0.0f, 0.1f, Time::deltaTime());
    }
};

struct FootSample {
    Vec3 left, right;
};

std::vector<FootSample> walkSamples(World& world, Character& c, float walk, float seconds) {
    c.animator->setFloat("Walk", walk);
    // This first second is not sampled, so the start from rest does not count as foot sliding or
    // as a missed contact.
    world.stepSeconds(1.0f);
    std::vector<FootSample> out;
    const double end = world->time().time + seconds;
    while (world->time().time < end) {
        world.step();
        out.push_back({c.animator->boneTransform(HumanBodyBone::LeftFoot)->position(),
                       c.animator->boneTransform(HumanBodyBone::RightFoot)->position()});
    }
    return out;
}

} // namespace

TEST(HumanoidContent, TheGraphCarriesTheGamesVocabulary) {
    World world;
    auto c = makeCharacter(world, humanoidGraph());
    ASSERT_TRUE(c.animator->hasController());
    // The graph must spell these names exactly as listed, including "Straf" and the lower-case
    // "hit" below.
    for (const char* p :
         {"Walk", "Turn", "Run", "JumpHeight", "JumpForward", "OnGround", "CanMove", "Straf", "Jumping",
          "Interacting", "Action", "DamageReceiving", "AttackMode", "IsAttacking", "State"})
        EXPECT_TRUE(c.animator->hasParameter(p)) << p;
    for (const char* s : {"Locomotion", "Jump", "Land", "RunLand", "hit", "Die", "Happy"})
        EXPECT_TRUE(c.animator->hasState(0, s)) << s;
    EXPECT_TRUE(c.animator->hasState(2, "None"));
    EXPECT_TRUE(c.animator->hasState(2, "ActionPose"));
    ASSERT_EQ(c.animator->layerCount(), 5);
    // Layers 3 and 4 must start without weight, or they would alter the pose before a test or the
    // game raises them.
    EXPECT_EQ(c.animator->layerWeight(3), 0.0f);
    EXPECT_EQ(c.animator->layerWeight(4), 0.0f);
}

TEST(HumanoidContent, WalkingAndRunningMoveAtTheirSpeeds) {
    struct Case {
        float walk, speed;
    };
    for (const Case k : {Case{0.0f, 0.0f}, Case{0.5f, 1.5f}, Case{1.0f, 5.0f}}) {
        World world(1.0f / 60.0f);
        auto c = makeCharacter(world, humanoidGraph());
        c.animator->setFloat("Walk", k.walk);
        // The first half second is left out of the measurement. The 2 s that follow must match the
        // divisor below: at Walk 0.5 the root should advance about 3 m, giving 1.5 m/s, and at
        // Walk 1 about 10 m, giving 5 m/s.
        world.stepSeconds(0.5f);
        const float z0 = c.root->transform().position().z;
        world.stepSeconds(2.0f);
        EXPECT_NEAR((c.root->transform().position().z - z0) / 2.0f, k.speed, 0.05f) << "Walk " << k.walk;
    }
}

TEST(HumanoidContent, FeetTouchTheGroundOnEachStepAndStayPlantedWhileTheyDo) {
    struct Case {
        float walk, maxSlide;
    };
    for (const Case k : {Case{0.5f, 0.02f}, Case{1.0f, 0.04f}}) {
        // A fine frame finds the moments of contact and lift more closely: at 5 m/s the root moves
        // about 4 cm per frame here, but about 8 cm at 60 frames a second.
        World world(1.0f / 120.0f);
        auto c = makeCharacter(world, humanoidGraph());
        const auto samples = walkSamples(world, c, k.walk, 3.0f);
        for (int side = 0; side < 2; ++side) {
            float lowest = 1e9f;
            float highest = -1e9f;
            // Each contact: from the frame the foot comes down to the frame it lifts.
            int contacts = 0;
            float worstSlide = 0;
            std::size_t start = 0;
            bool down = false;
            // Runs one index past the end; that last pass reads no sample and counts as off the
            // ground.
            for (std::size_t i = 0; i <= samples.size(); ++i) {
                // The foot bone sits at ankle height when the sole is on the ground, so contact is
                // measured from there, with 5 mm of tolerance, and not from zero.
                const bool onGround =
                    i < samples.size() &&
                    (side == 0 ? samples[i].left : samples[i].right).y < kHumanAnkleHeight + 0.005f;
                if (i < samples.size()) {
                    const float y = (side == 0 ? samples[i].left : samples[i].right).y;
                    lowest = std::min(lowest, y);
                    highest = std::max(highest, y);
                }
                if (onGround && !down)
                    start = i;
                // Only contacts seen whole are measured. One that is under way at the first sample
                // has start 0, and one still open at the end is reached only by the extra pass;
                // both are left out, as their true beginning or end is unknown.
                if (!onGround && down && start > 0 && i < samples.size()) {
                    const Vec3 a = side == 0 ? samples[start].left : samples[start].right;
                    const Vec3 b = side == 0 ? samples[i - 1].left : samples[i - 1].right;
                    // Compares the first and last frame of the contact, on the ground plane only.
                    // Frame i has already lifted, hence i - 1.
                    worstSlide = std::max(worstSlide, glm::length(Vec2(a.x - b.x, a.z - b.z)));
                    ++contacts;
                }
                down = onGround;
            }
            EXPECT_NEAR(lowest, kHumanAnkleHeight, 0.006f) << "walk " << k.walk << " side " << side;
            EXPECT_GT(highest, kHumanAnkleHeight + 0.06f) << "the swinging foot lifts";
            // Without this, a foot that never completes a contact would pass the slide check with
            // a worst slide of 0.
            EXPECT_GE(contacts, 2) << "walk " << k.walk << " side " << side;
            EXPECT_LT(worstSlide, k.maxSlide)
                << "a planted foot stays put; walk " << k.walk << " side " << side;
        }
    }
}

// The fixture character: the humanoid clips, a locomotion blend, a jump and a landing, and
// step events this graph adds to the shared walk and run clips.
const char* kFixtureGraph = R"({
  "clipLibraries": ["humanoid"],
  "clipEvents": {
    "Walk": [{"time": 0, "function": "Footstep", "int": 0}, {"time": 0.475, "function": "Footstep", "int": 1}],
    "Run": [{"time": 0, "function": "Footstep", "int": 0}, {"time": 0.33, "function": "Footstep", "int": 1}]
  },
  "parameters": [{"name": "Walk", "type": "float"}, {"name": "Turn", "type": "float"},
                 {"name": "JumpHeight", "type": "float"}, {"name": "OnGround", "type": "bool", "default": true}],
  "layers": [{"name": "Base", "states": [
      {"name": "Locomotion", "blend": {"type": "1D", "parameter": "Walk", "children": [
        {"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 0.5}, {"clip": "Run", "threshold": 1}]}},
      {"name": "Jump", "blend": {"type": "1D", "parameter": "JumpHeight", "children": [
        {"clip": "JumpFall", "threshold": -4}, {"clip": "JumpRise", "threshold": 4}]}},
      {"name": "Land", "clip": "Land"}
    ],
    "transitions": [
      {"from": "Jump", "to": "Land", "duration": 0.1, "conditions": [{"parameter": "OnGround", "mode": "if"}]},
      {"from": "Land", "to": "Locomotion", "exitTime": 0.7, "duration": 0.15}
    ]}]
})";

TEST(HumanoidContent, AFixtureCharacterWalksThroughItsBlendJumpsLandsAndFiresItsEvents) {
    World world(1.0f / 60.0f);
    std::string error;
    // The last argument is the folder of the content's animators, needed because this graph names
    // a clip library instead of defining its clips.
    auto g = parseAnimatorController(kFixtureGraph, "fixture", "fixture.json", error,
                                     world->paths().contentDir + "/animators");
    ASSERT_TRUE(g) << error;
    auto c = makeCharacter(world, g);
    auto& driver = c.root->addComponent<Driver>();
    auto& steps = c.root->addComponent<EventReceiver>();
    // 0.5 is the threshold of the Walk clip, so the settled blend plays Walk alone. Two seconds at
    // 1.5 m/s would be 3 m; the limit of 2.4 m leaves room for the damped start.
    driver.walk = 0.5f;
    world.stepSeconds(2.0f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "Locomotion");
    EXPECT_NEAR(c.animator->getFloat("Walk"), 0.5f, 1e-3f);
    EXPECT_GT(c.root->transform().position().z, 2.4f)
        << "about 1.5 m/s once the damped parameter has settled";
    EXPECT_GE(steps.count("Footstep 0") + steps.count("Footstep 1"), 3);
    EXPECT_LE(std::abs(steps.count("Footstep 0") - steps.count("Footstep 1")), 1) << "the feet take turns";

    // Take off, as the motor does: cross-fade, root motion off, the ground probe lets go.
    c.animator->crossFadeInFixedTime("Jump", 0.1f);
    c.animator->applyRootMotion = false;
    // OnGround defaults to true in this graph, and Jump goes to Land as soon as it is true, so it
    // has to be cleared before the next step.
    c.animator->setBool("OnGround", false);
    c.animator->setFloat("JumpHeight", 6.0f);
    // Slightly longer than the 0.1 s fade, so the position and step count taken below belong to
    // the jump alone.
    world.stepSeconds(0.12f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "Jump");
    const float zInAir = c.root->transform().position().z;
    const std::size_t stepsBefore = steps.received.size();
    world.stepSeconds(0.3f);
    EXPECT_FLOAT_EQ(c.root->transform().position().z, zInAir) << "root motion is off after the jump";
    EXPECT_EQ(steps.received.size(), stepsBefore) << "no steps in the air";

    c.animator->setBool("OnGround", true);
    // Covers the 0.1 s transition to Land. The longer wait after it has to reach 0.7 of Land's
    // length and then the 0.15 s fade back to Locomotion.
    world.stepSeconds(0.15f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "Land");
    world.stepSeconds(0.6f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "Locomotion");
    world.step();
    // The displacement is that of one frame, so dividing by the frame time gives a speed: 0.025 m
    // at 60 frames a second is 1.5 m/s.
    EXPECT_NEAR(glm::length(c.animator->deltaPosition()) / world.frameTime(), 1.5f, 0.1f)
        << "the root displacement is still given with the flag off";
}

TEST(HumanoidContent, TheContentGraphJumpsAndLandsByItsOwnTransitions) {
    World world(1.0f / 60.0f);
    auto c = makeCharacter(world, humanoidGraph());
    c.animator->setFloat("Walk", 1.0f);
    world.stepSeconds(0.5f);
    c.animator->crossFadeInFixedTime("Jump", 0.1f);
    c.animator->setBool("OnGround", false);
    // Forward motion is what should lead to RunLand here instead of Land.
    c.animator->setFloat("JumpForward", 1.0f);
    world.stepSeconds(0.5f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "Jump");
    EXPECT_EQ(c.animator->currentStateInfo(0).tag, "Airborne");
    c.animator->setBool("OnGround", true);
    world.stepSeconds(0.15f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "RunLand") << "landing while moving forward";
    world.stepSeconds(0.5f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "Locomotion");
}

TEST(HumanoidContent, UpperLayersPoseOverTheWalk) {
    World world(1.0f / 60.0f);
    auto c = makeCharacter(world, humanoidGraph());
    c.animator->setFloat("Walk", 0.5f);
    world.stepSeconds(0.5f);
    Transform* spine = c.animator->boneTransform(HumanBodyBone::Spine);
    Transform* arm = c.animator->boneTransform(HumanBodyBone::LeftUpperArm);
    // Wrapped to the range around zero, since a small backward tilt may be read as an angle near
    // 360 and would spoil the comparisons.
    const float walkingSpine = wrapAngle180(spine->localEulerAngles().x);
    c.animator->setLayerWeight(4, 1.0f);
    world.step();
    EXPECT_GT(wrapAngle180(spine->localEulerAngles().x), walkingSpine + 8.0f)
        << "the injured posture hunches";
    // Silenced again so that the hunched posture has no part in the arm checks that follow.
    c.animator->setLayerWeight(4, 0.0f);

    // ActionPose is a state of layer 2, so this fade leaves the locomotion of the base layer
    // running.
    c.animator->crossFadeInFixedTime("ActionPose", 0.1f);
    world.stepSeconds(0.3f);
    EXPECT_LT(wrapAngle180(arm->localEulerAngles().x), -50.0f) << "the action raises the arms";
    const float z = c.root->transform().position().z;
    // Half a second at 1.5 m/s is 0.75 m, so the 0.6 m asked for below fails if the action slows
    // the walk noticeably.
    world.stepSeconds(0.5f);
    EXPECT_GT(c.root->transform().position().z, z + 0.6f) << "while the legs keep walking";
    // None is the layer's other state checked above; fading to it must give the arms back to the
    // walk.
    c.animator->crossFadeInFixedTime("None", 0.1f);
    world.stepSeconds(0.3f);
    EXPECT_GT(wrapAngle180(arm->localEulerAngles().x), -30.0f);
}
