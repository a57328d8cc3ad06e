/*
 * Poses a humanoid with inverse kinematics and checks where its bones end up. A test attaches a
 * solver component, gives it a target, goal or callback, steps the world and reads the bone
 * transforms. The graph has a single state without a clip, so a bone that leaves its rest pose was
 * moved by the solver. Solvers act during a step, so a changed weight or target shows only after
 * the next one. The last test builds its character by hand, because it needs the solver to exist
 * before the animator.
 */
#include "tests/engine/anim/anim_fixtures.h"

#include "engine/anim/humanoid.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/full_body_ik.h"
#include "engine/ik/grounder_ik.h"
#include "engine/ik/hand_poser.h"
#include "engine/ik/limb_ik.h"
#include "engine/ik/look_at_ik.h"
#include "engine/ik/recoil.h"
#include "engine/ik/second_hand_on_gun.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace anim_test;

namespace {

// Holds the rest pose, so whatever the IK does is all that moves.
const char* kStill = R"({"layers": [{"name": "Base", "states": [{"name": "Rest"}]}]})";

// The world must stay declared before the character: members are constructed in order, and
// makeCharacter needs a live world. One step is 0.01 seconds.
struct Rig {
    World world{0.01f};
    Character c;
    Rig() { c = makeCharacter(world, graph(kStill)); }
    // Dereferences the lookup without a check, so ask only for bones that the fixture's skeleton
    // has.
    Transform& bone(HumanBodyBone b) { return *c.animator->boneTransform(b); }
    // Creates a separate object in the world, not a child of the character, so moving the
    // character does not move the target. Solvers are handed its address, so it has to stay alive
    // while they run.
    Transform& point(const std::string& name, Vec3 at) {
        Transform& t = world.create(name).transform();
        t.setPosition(at);
        return t;
    }
};

} // namespace

TEST(IK, AHandEffectorReachesItsTargetByItsWeights) {
    struct Case {
        float positionWeight;
        float share; // of the way from the rest pose to the target
    };
    // At weight 0.5 the hand should stop halfway: from (0.18, 0.92, 0) towards (0.3, 1.25, 0.35)
    // that is (0.24, 1.085, 0.175).
    for (const Case k : {Case{1.0f, 1.0f}, Case{0.5f, 0.5f}, Case{0.0f, 0.0f}}) {
        Rig rig;
        // The step before the solver exists gives the rest position from which the share is
        // measured.
        rig.world.step();
        const Vec3 rest = rig.bone(HumanBodyBone::RightHand).position();
        Transform& target = rig.point("Grip", Vec3(0.3f, 1.25f, 0.35f));
        target.setRotation(euler(0, 0, 90));
        auto& ik = rig.c.root->addComponent<FullBodyIK>();
        ik.rightHand.target = &target;
        ik.rightHand.positionWeight = k.positionWeight;
        // Rotation keeps its full weight in all three cases, so the hand must match the target's
        // rotation even when the position weight is 0. The two weights work independently.
        ik.rightHand.rotationWeight = 1.0f;
        // Several steps also show that the weight does not accumulate. If each solve began at the
        // previous result, a weight of 0.5 would reach 0.875 of the way after three steps.
        rig.world.step(3);
        const Vec3 want = rest + (target.position() - rest) * k.share;
        EXPECT_LT(distance(rig.bone(HumanBodyBone::RightHand).position(), want), 0.01f)
            << "weight " << k.positionWeight;
        EXPECT_LT(angle(rig.bone(HumanBodyBone::RightHand).rotation(), target.rotation()), 0.5f);
        EXPECT_LT(distance(rig.bone(HumanBodyBone::LeftHand).position(), Vec3(-0.18f, 0.92f, 0.0f)), 1e-4f)
            << "the other hand is left alone";
    }
}

TEST(IK, ATargetOutOfReachStretchesTheArmTowardsIt) {
    Rig rig;
    // More than three units from the body, while the arm spans only about 0.54.
    Transform& far = rig.point("Far", Vec3(-3.0f, 1.46f, 2.0f));
    auto& ik = rig.c.root->addComponent<FullBodyIK>();
    ik.leftHand.target = &far;
    ik.leftHand.positionWeight = 1.0f;
    rig.world.step();
    const Vec3 shoulder = rig.bone(HumanBodyBone::LeftUpperArm).position();
    const Vec3 hand = rig.bone(HumanBodyBone::LeftHand).position();
    // Measured from the shoulder after solving, so the check is about the arm's direction and
    // holds even if the solver has shifted the shoulder.
    EXPECT_LT(angle(hand - shoulder, far.position() - shoulder), 1.0f);
    // The hand stops at the length of a straight arm: bones may rotate but must not grow to reach
    // the target.
    EXPECT_NEAR(distance(hand, shoulder), 0.54f, 0.01f);
}

TEST(IK, SolversStartFromTheAnimatedPoseEveryFrame) {
    Rig rig;
    Transform& target = rig.point("Grip", Vec3(0.3f, 1.25f, 0.35f));
    auto& ik = rig.c.root->addComponent<FullBodyIK>();
    ik.rightHand.target = &target;
    ik.rightHand.positionWeight = 1.0f;
    rig.world.step(5);
    // After five solved frames, weight 0 must bring the hand back to rest in a single step. That
    // works only if the animated pose is written again before each solve.
    ik.rightHand.positionWeight = 0.0f;
    rig.world.step();
    EXPECT_LT(distance(rig.bone(HumanBodyBone::RightHand).position(), Vec3(0.18f, 0.92f, 0.0f)), 1e-4f);
    ik.setEnabled(false);
    // The weight goes back to 1 so that only the disabled flag can be what keeps the hand at rest.
    ik.rightHand.positionWeight = 1.0f;
    rig.world.step();
    EXPECT_LT(distance(rig.bone(HumanBodyBone::RightHand).position(), Vec3(0.18f, 0.92f, 0.0f)), 1e-4f)
        << "a disabled solver does nothing";
}

TEST(IK, FootGroundingLiftsAFootOntoAStepByItsWeight) {
    for (float weight : {1.0f, 0.5f, 0.0f}) {
        Rig rig;
        auto& grounder = rig.c.root->addComponent<GrounderIK>();
        grounder.weight = weight;
        // Negative x is the character's left, so only the left foot stands on the 0.2 step. With
        // weight 0.5 its ankle rises by 0.1, and the right foot stays put in each case.
        grounder.groundHeight = [](Vec3 p) -> std::optional<float> { return p.x < 0.0f ? 0.2f : 0.0f; };
        rig.world.step();
        EXPECT_NEAR(rig.bone(HumanBodyBone::LeftFoot).position().y, kHumanAnkleHeight + 0.2f * weight,
                    0.005f);
        EXPECT_NEAR(rig.bone(HumanBodyBone::RightFoot).position().y, kHumanAnkleHeight, 0.005f);
    }
}

// The right leg cannot reach down by itself, so the hips drop by the hole's depth, from 1.0 to
// 0.85. The left foot must nevertheless stay on its ground at height 0. The grounder's weight is
// left at its default, which has to mean full effect.
TEST(IK, FootGroundingOnAHoleSinksTheHipsSoTheFootReaches) {
    Rig rig;
    auto& grounder = rig.c.root->addComponent<GrounderIK>();
    grounder.groundHeight = [](Vec3 p) -> std::optional<float> { return p.x > 0.0f ? -0.15f : 0.0f; };
    rig.world.step();
    EXPECT_NEAR(rig.bone(HumanBodyBone::RightFoot).position().y, kHumanAnkleHeight - 0.15f, 0.005f);
    EXPECT_NEAR(rig.bone(HumanBodyBone::LeftFoot).position().y, kHumanAnkleHeight, 0.005f);
    EXPECT_NEAR(rig.bone(HumanBodyBone::Hips).position().y, 1.0f - 0.15f, 0.005f);
}

TEST(IK, LookAtTurnsTheHeadWithinItsCone) {
    struct Case {
        Vec3 target;
        float weight;
        float expectedAngle; // between the head's forward and the direction to the target
    };
    // The target behind is 180 degrees away, and an expected remainder of 90 means that the head
    // turns 90 degrees and stops there.
    const Case cases[] = {
        {{2.0f, 1.6f, 2.0f}, 1.0f, 0.0f},   // 45 degrees to the right: inside the cone
        {{2.0f, 1.6f, 2.0f}, 0.0f, 45.0f},  // weight 0 leaves the head
        {{0.0f, 1.6f, -3.0f}, 1.0f, 90.0f}, // behind: clamped to the cone's edge
    };
    for (const Case& k : cases) {
        Rig rig;
        auto& look = rig.c.root->addComponent<LookAtIK>();
        look.target = &rig.point("Camera", k.target);
        look.weight = k.weight;
        rig.world.step();
        Transform& head = rig.bone(HumanBodyBone::Head);
        // The direction is taken from the head's position after the step, so movement of the head
        // itself does not spoil the angle.
        EXPECT_NEAR(angle(head.forward(), k.target - head.position()), k.expectedAngle, 1.0f) << k.weight;
    }
}

TEST(IK, AimPointsTheGunAtTheTarget) {
    Rig rig;
    // The gun hangs below the right hand and carries the solver itself, so the solver has to
    // search upwards for the animator, and the gun turns along with the bones above it.
    GameObject& gun = rig.world.create("Gun", &rig.bone(HumanBodyBone::RightHand).gameObject());
    gun.transform().setLocalPosition(Vec3(0, -0.1f, 0.1f));
    auto& aim = gun.addComponent<AimIK>();
    const Vec3 target(1.0f, 1.3f, 5.0f);
    aim.position = target;
    aim.weight = 1.0f;
    rig.world.step();
    EXPECT_EQ(aim.attachedAnimator(), rig.c.animator) << "found in the parents";
    EXPECT_LT(angle(gun.transform().forward(), target - gun.transform().position()), 2.0f);
    aim.weight = 0.0f;
    rig.world.step();
    // With weight 0 the gun points more than 5 degrees off, which proves that the earlier match
    // came from the solver and not from the rest pose.
    EXPECT_GT(angle(gun.transform().forward(), target - gun.transform().position()), 5.0f);
}

// Runs the same reach twice, with the bend modifier at 0 and then at 1. The hand must arrive both
// times; only the elbow may differ, moving at least 0.05 towards the goal on the negative x side.
TEST(IK, TheLimbBendModifierTurnsTheElbowTowardsItsGoal) {
    float elbowX[2];
    for (int i = 0; i < 2; ++i) {
        Rig rig;
        auto& limb = rig.c.root->addComponent<LimbIK>();
        limb.limb = IKLimb::LeftHand;
        limb.target = &rig.point("Reach", Vec3(-0.15f, 1.2f, 0.25f)); // close: the elbow bends
        limb.positionWeight = 1.0f;
        limb.bendGoal = &rig.point("Elbow", Vec3(-1.0f, 1.2f, 0.0f));
        limb.bendModifierWeight = static_cast<float>(i);
        rig.world.step();
        EXPECT_LT(distance(rig.bone(HumanBodyBone::LeftHand).position(), Vec3(-0.15f, 1.2f, 0.25f)), 0.01f);
        elbowX[i] = rig.bone(HumanBodyBone::LeftLowerArm).position().x;
    }
    EXPECT_LT(elbowX[1], elbowX[0] - 0.05f) << "the elbow swings out towards the bend goal";
}

TEST(IK, TheSecondHandHoldsTheGrip) {
    Rig rig;
    auto& second = rig.c.root->addComponent<SecondHandOnGun>();
    Transform& grip = rig.point("Grip", Vec3(0.05f, 1.2f, 0.4f));
    // The grip is the only thing set, so the default weights must already hold the hand on it.
    second.grip = &grip;
    rig.world.step();
    EXPECT_LT(distance(rig.bone(HumanBodyBone::LeftHand).position(), grip.position()), 0.01f);
    second.setEnabled(false);
    rig.world.step();
    // Once released, the left hand returns to its rest place near (-0.18, 0.92, 0), about 0.54
    // from the grip and so well beyond the 0.3 limit.
    EXPECT_GT(distance(rig.bone(HumanBodyBone::LeftHand).position(), grip.position()), 0.3f);
}

TEST(IK, RecoilKicksTheArmUpAndSettles) {
    Rig rig;
    auto& recoil = rig.c.root->addComponent<Recoil>();
    rig.world.step();
    // Read with the component attached but not fired, so an idle recoil is part of the baseline.
    const float rest = rig.bone(HumanBodyBone::RightHand).position().z;
    recoil.fire(0.2f);
    // The flag turns true within the call to fire, before any step has run.
    EXPECT_TRUE(recoil.recoiling());
    rig.world.step(3);
    EXPECT_GT(rig.bone(HumanBodyBone::RightHand).position().z, rest + 0.01f)
        << "the forearm comes up and forward";
    // By now 0.33 seconds have passed since the shot. The hand must be back at its old place, with
    // no offset left over.
    rig.world.stepSeconds(0.3f);
    EXPECT_FALSE(recoil.recoiling());
    EXPECT_NEAR(rig.bone(HumanBodyBone::RightHand).position().z, rest, 1e-4f);
}

TEST(IK, AHandPoserCopiesThePoseRootsFingers) {
    Rig rig;
    GameObject& finger = rig.world.create("Index", &rig.bone(HumanBodyBone::RightHand).gameObject());
    GameObject& poseRoot = rig.world.create("GripPose");
    // This finger has the same name and the same place under its root as the one below the hand,
    // which lets the poser pair them.
    GameObject& poseFinger = rig.world.create("Index", &poseRoot);
    poseFinger.transform().setLocalRotation(euler(40, 0, 0));
    auto& poser = rig.bone(HumanBodyBone::RightHand).gameObject().addComponent<HandPoser>();
    rig.world.step();
    EXPECT_LT(angle(finger.transform().localRotation(), kIdentity), 1e-3f) << "no pose root, no pose";
    // Set after the poser has already run a step, so the pose root must be taken up while running
    // and not only when the component is added.
    poser.poseRoot = &poseRoot.transform();
    rig.world.step();
    EXPECT_LT(angle(finger.transform().localRotation(), euler(40, 0, 0)), 0.01f);
}

// Covers the reverse order of setup. The solver finds no animator at first and must be attached as
// soon as one is added to the same object. The check comes before any step, so attaching cannot
// wait for an update.
TEST(IK, ASolverAddedBeforeItsAnimatorAttachesWhenTheAnimatorArrives) {
    World world(0.01f);
    GameObject& root = world.create("Late");
    buildHumanoidSkeleton(root);
    auto& ik = root.addComponent<FullBodyIK>();
    EXPECT_EQ(ik.attachedAnimator(), nullptr);
    auto& animator = root.addComponent<Animator>();
    animator.setController(graph(kStill));
    EXPECT_EQ(ik.attachedAnimator(), &animator);
    Transform& target = world.create("Grip").transform();
    target.setPosition(Vec3(0.3f, 1.25f, 0.35f));
    ik.rightHand.target = &target;
    ik.rightHand.positionWeight = 1.0f;
    // A single step must be enough for the late attached solver to move the hand fully to its
    // target.
    world.step();
    EXPECT_LT(distance(animator.boneTransform(HumanBodyBone::RightHand)->position(), target.position()),
              0.01f);
}
