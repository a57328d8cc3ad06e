/*
 * Runs small scenes through the hand IK switch, the easing onto a bone and the look-at fade, and
 * checks what they leave in the IK components and transforms. One builder makes a skeleton with
 * its solver and hand posers, and a second wires a StateIK to that rig. The tests step a World
 * before they switch anything, so that the components have started, then compare the rig's state.
 * The raw pointers held here refer to objects in that World and must not outlive it.
 */
#include "tests/game/player/player_fixtures.h"

#include "engine/anim/humanoid.h"
#include "engine/camera/camera.h"
#include "engine/ik/full_body_ik.h"
#include "engine/ik/hand_poser.h"
#include "engine/ik/look_at_ik.h"
#include "game/player/look_at_ik_handler.h"
#include "game/player/state_ik.h"
#include "game/player/transform_position_lerp.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;

namespace {

// A posed skeleton with a full-body IK and hand posers, the player of a game manager.
struct IkRig {
    GameObject* root = nullptr;
    Animator* animator = nullptr;
    FullBodyIK* body = nullptr;
    HandPoser* rightPoser = nullptr;
    HandPoser* leftPoser = nullptr;
};

// The skeleton has to be built first, because the solver goes on its Hips object and the posers go
// on the hand bones that the Animator looks up.
IkRig makeIkRig(World& world) {
    IkRig r;
    r.root = &world.create("Hero");
    buildHumanoidSkeleton(*r.root);
    r.animator = &r.root->addComponent<Animator>();
    r.body = &r.root->findChild("Hips")->addComponent<FullBodyIK>();
    r.rightPoser =
        &r.animator->boneTransform(HumanBodyBone::RightHand)->gameObject().addComponent<HandPoser>();
    r.leftPoser = &r.animator->boneTransform(HumanBodyBone::LeftHand)->gameObject().addComponent<HandPoser>();
    // Both posers start disabled, so a poser found enabled later was switched on by the StateIK.
    r.rightPoser->setEnabled(false);
    r.leftPoser->setEnabled(false);
    return r;
}

struct IkAction {
    GameObject* object = nullptr;
    game::StateIK* ik = nullptr;
    Transform* rightTarget = nullptr;
    Transform* leftTarget = nullptr;
    Transform* rightPose = nullptr;
    Transform* leftPose = nullptr;
};

// The StateIK goes on `object` (a new root object when null) with targets under it.
IkAction makeIkAction(World& world, IkRig& rig, bool manual = true, GameObject* object = nullptr) {
    IkAction a;
    a.object = object ? object : &world.create("Action");
    a.rightTarget = &world.create("RightTarget", a.object).transform();
    a.leftTarget = &world.create("LeftTarget", a.object).transform();
    a.rightPose = &world.create("RightPose", a.object).transform();
    a.leftPose = &world.create("LeftPose", a.object).transform();
    // The settings are gathered in a local StateIK and copied over before the component joins its
    // object, so whatever runs on joining already sees them.
    game::StateIK ik;
    ik.Manual = manual;
    ik.Body = rig.body;
    ik.RightHand = a.rightTarget;
    ik.LeftHand = a.leftTarget;
    ik.RightHandPoser = rig.rightPoser;
    ik.LeftHandPoser = rig.leftPoser;
    ik.RightHandPoseTransfrom = a.rightPose;
    ik.LeftHandPoseTransForm = a.leftPose;
    auto made = std::make_unique<game::StateIK>();
    *made = ik;
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards.
    a.ik = made.get();
    a.object->addComponent(std::move(made));
    return a;
}

} // namespace

TEST(StateIK, SwitchesTheHandWeightsAndPosesAndLeavesRotationAloneUnlessAsked) {
    struct Case {
        bool effectRotation;
        float rotationOn, rotationOff;
    };
    for (const Case k : {Case{false, 0.3f, 0.3f}, Case{true, 1.0f, 0.0f}}) {
        World world;
        IkRig rig = makeIkRig(world);
        IkAction a = makeIkAction(world, rig);
        a.ik->EffectRotation = k.effectRotation;
        // 0.3 is neither the on value nor the off value, so a weight still at 0.3 proves that
        // SetIk did not write it.
        rig.body->leftHand.rotationWeight = 0.3f;
        rig.body->rightHand.rotationWeight = 0.3f;
        world.step();

        a.ik->SetIk(true);
        for (IKEffector* e : {&rig.body->leftHand, &rig.body->rightHand}) {
            EXPECT_EQ(e->positionWeight, 1.0f);
            EXPECT_EQ(e->rotationWeight, k.rotationOn);
        }
        EXPECT_EQ(rig.body->rightHand.target.get(), a.rightTarget);
        EXPECT_EQ(rig.body->leftHand.target.get(), a.leftTarget);
        EXPECT_TRUE(rig.rightPoser->enabled());
        EXPECT_EQ(rig.rightPoser->poseRoot.get(), a.rightPose);
        EXPECT_EQ(rig.leftPoser->poseRoot.get(), a.leftPose);

        a.ik->SetIk(false);
        for (IKEffector* e : {&rig.body->leftHand, &rig.body->rightHand}) {
            EXPECT_EQ(e->positionWeight, 0.0f);
            EXPECT_EQ(e->rotationWeight, k.rotationOff) << k.effectRotation;
        }
        // Targets are set on and off alike.
        EXPECT_EQ(rig.body->rightHand.target.get(), a.rightTarget);
        EXPECT_FALSE(rig.rightPoser->enabled());
        EXPECT_FALSE(rig.leftPoser->enabled());
        // Unlike the targets, the pose root is cleared when the IK is switched off.
        EXPECT_EQ(rig.rightPoser->poseRoot.get(), nullptr);
    }
}

TEST(StateIK, WhenNotManualItFollowsItsOwnEnablingAndFindsThePlayersBody) {
    World world;
    IkRig rig = makeIkRig(world);
    makeGameManager(world, rig.animator);
    IkAction a = makeIkAction(world, rig, false);
    // With no body assigned, the component has to reach the solver through the game manager's
    // player, whose Animator belongs to the same rig.
    a.ik->Body = nullptr;
    a.ik->IsPlayer = true;
    world.step();
    // With Manual false, SetIk is not called here at all: disabling the component brings the
    // weight to 0 and enabling it brings it back to 1.
    a.ik->setEnabled(false);
    EXPECT_EQ(a.ik->Body.get(), rig.body);
    EXPECT_EQ(rig.body->rightHand.positionWeight, 0.0f);
    a.ik->setEnabled(true);
    EXPECT_EQ(rig.body->rightHand.positionWeight, 1.0f);
    EXPECT_TRUE(rig.leftPoser->enabled());
}

TEST(StateIK, ResetSwitchesOffAndReturnsTheObjectToItsHomePose) {
    World world;
    IkRig rig = makeIkRig(world);
    GameObject& holder = world.create("Holder");
    // The holder is moved and turned, so the prop's local pose differs from its world pose and a
    // reset to the wrong space would show.
    holder.transform().setPositionAndRotation({1, 2, 3}, euler(0, 45, 0));
    GameObject& prop = world.create("Prop", &holder);
    prop.transform().setLocalPositionAndRotation({0.5f, 0, 0}, euler(10, 0, 0));
    IkAction a = makeIkAction(world, rig, true, &prop);
    world.step();
    a.ik->SetIk(true);
    // The prop is moved away after the first frame, so the pose that Reset restores has to be the
    // one it had at start-up, relative to its parent.
    prop.transform().setPositionAndRotation({9, 9, 9}, euler(0, 0, 90));
    a.ik->Reset();
    EXPECT_NEAR(glm::length(prop.transform().localPosition() - Vec3(0.5f, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(angle(prop.transform().localRotation(), euler(10, 0, 0)), 0.0f, 1e-3f);
    EXPECT_EQ(rig.body->rightHand.positionWeight, 0.0f);
}

TEST(TransformPositionLerp, EasesOntoTheBoneOverThreeFramesAtSixtyFramesPerSecond) {
    World world;
    IkRig rig = makeIkRig(world);
    makeGameManager(world, rig.animator);
    GameObject& prop = world.create("Prop");
    prop.transform().setPosition({3, 0, 5});
    auto& lerp = prop.addComponent<game::TransformPositionLerp>();
    lerp.IsPlayer = true;
    lerp.BoneToFollow = HumanBodyBone::RightHand;
    world.step();
    lerp.StartLerp(true);
    ASSERT_EQ(lerp.m_Animator.get(), rig.animator);
    // The bone's position can be read once, since nothing moves the rig during this test.
    const Vec3 target = rig.animator->boneTransform(HumanBodyBone::RightHand)->position();
    // These are shares of the distance still left, not of the whole way. They match a speed that
    // grows by 1000 a second: 1000 / 60 / 60 = 0.2778 in the first frame, then two and three times
    // that. After three frames 0.7222 × 0.4444 × 0.1667 ≈ 0.05 of the way remains, and the fourth
    // share would pass 1, so that frame lands on the bone.
    for (const float share : {0.2778f, 0.5556f, 0.8333f}) {
        const float before = distance(prop.transform().position(), target);
        world.step();
        const float after = distance(prop.transform().position(), target);
        EXPECT_NEAR(1.0f - after / before, share, 0.002f);
    }
    world.step();
    EXPECT_NEAR(distance(prop.transform().position(), target), 0.0f, 1e-5f);
    // One more frame shows that the prop stays on the bone instead of overshooting as the speed
    // goes on growing.
    world.step();
    EXPECT_NEAR(distance(prop.transform().position(), target), 0.0f, 1e-5f);
    // The rotation is the character's turned by the offset.
    EXPECT_NEAR(angle(prop.transform().rotation(), rig.root->transform().rotation()), 0.0f, 1e-3f);
}

TEST(TransformPositionLerp, MakesTheObjectAChildWhileFollowingAndGivesItBack) {
    World world;
    IkRig rig = makeIkRig(world);
    makeGameManager(world, rig.animator);
    GameObject& shelf = world.create("Shelf");
    GameObject& prop = world.create("Prop", &shelf);
    auto& lerp = prop.addComponent<game::TransformPositionLerp>();
    // The animator is given directly, so this test needs no IsPlayer lookup.
    lerp.m_Animator = rig.animator;
    lerp.MakeChild = true;
    world.step();
    lerp.StartLerp(true);
    EXPECT_EQ(prop.parent(), rig.root);
    // The old parent is remembered while following, which is what lets StartLerp(false) put the
    // prop back on the shelf.
    EXPECT_EQ(lerp.currentParent.get(), &shelf.transform());
    world.stepSeconds(0.5f);
    EXPECT_GT(lerp.speed, 400.0f);
    lerp.StartLerp(false);
    EXPECT_EQ(prop.parent(), &shelf);
    EXPECT_EQ(lerp.speed, 0.0f);
    EXPECT_EQ(lerp.PositionLerpTimer, 0.0f);
    const Vec3 at = prop.transform().position();
    // Moving the character after the release would drag the prop along if it were still a child or
    // still following.
    rig.root->transform().setPosition({5, 0, 0});
    world.stepSeconds(0.2f);
    EXPECT_EQ(prop.transform().position(), at);
}

TEST(LookAtIKHandler, FadesTheLookAtInWhileTheCameraIsBehindAndOutWhileItIsInFront) {
    struct Case {
        Vec3 camera;
        float start, afterQuarter, afterHalf;
    };
    // The weight changes by about 2 a second, so a quarter second gives 0.5 and a half second the
    // full way. The third camera is level with the hero along Z, and that edge case counts as
    // behind.
    for (const Case k : {Case{{0, 1.5f, -4}, 0.0f, 0.5f, 1.0f}, Case{{0, 1.5f, 4}, 1.0f, 0.5f, 0.0f},
                         Case{{4, 0, 0}, 0.0f, 0.5f, 1.0f}}) {
        World world;
        makeGameManager(world);
        GameObject& camObj = world.create("Camera");
        camObj.transform().setPosition(k.camera);
        Camera& cam = camObj.addComponent<Camera>();
        GameObject& hero = world.create("Hero");
        auto& lookAt = hero.addComponent<LookAtIK>();
        auto& handler = hero.addComponent<game::LookAtIKHandler>();
        handler.camera = &cam;
        // The weight starts at the end opposite to where the camera should drive it, so each case
        // has to fade.
        handler.w = k.start;
        world.step();
        EXPECT_EQ(handler.LIK.get(), &lookAt);
        world.stepSeconds(0.25f);
        // The tolerance covers about one frame of fading, 2 / 60 ≈ 0.033, because the step above
        // has already moved the weight once.
        EXPECT_NEAR(handler.w, k.afterQuarter, 0.04f) << k.camera.z;
        EXPECT_NEAR(lookAt.weight, handler.w, 1e-6f);
        world.stepSeconds(0.3f);
        // 0.55 seconds is more than the fade needs, so an exact match also shows that the weight
        // is clamped at 0 and 1.
        EXPECT_EQ(handler.w, k.afterHalf);
        EXPECT_EQ(handler.look, k.afterHalf == 1.0f);
    }
}
