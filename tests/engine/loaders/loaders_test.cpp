/*
 * Checks that the engine's asset loaders work through the shared Assets and that a timeline can
 * pose a character with its own animation clips. The first test registers the loaders and requests
 * assets by type and name. The second builds a skeleton with an Animator and lets an
 * AnimatorTimelineDriver take over its pose: sampling switches the animator off, and release
 * switches it on again.
 */
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/loaders/loaders.h"
#include "engine/loaders/timeline_animation.h"
#include "engine/scene/assets.h"
#include "engine/timeline/timeline_asset.h"
#include "engine/timeline/timeline_system.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::TestWorld;

TEST(Loaders, EveryEngineAssetKindLoadsThroughTheSharedAssets) {
    TestWorld w;
    registerEngineAssetLoaders();
    auto& assets = Assets::of(w.engine());
    std::string error;
    EXPECT_NE(assets.load(typeid(AnimatorController), "humanoid", error), nullptr) << error;
    EXPECT_NE(assets.load(typeid(AudioClip), "ui/click", error), nullptr) << error;
    // A path that climbs out with ".." must give null, not a clip.
    EXPECT_EQ(assets.load(typeid(AudioClip), "../secrets", error), nullptr);
    EXPECT_NE(w->subsystem<TimelineSystem>().animationDriver(), nullptr)
        << "cut-scenes can animate characters";
}

TEST(TimelineAnimation, ATrackPosesTheBonesFromTheCharactersOwnClipsAndGivesThemBack) {
    TestWorld w;
    std::string error;
    auto graph = loadAnimatorController("humanoid", error);
    ASSERT_TRUE(graph) << error;
    auto& root = w.create("Actor");
    // The skeleton is built before the controller is set, so the bones named by the graph are
    // there when the animator is stepped and asked for them.
    buildHumanoidSkeleton(root, 1.0f);
    auto& animator = root.addComponent<Animator>();
    animator.setController(graph);
    w.step(3);

    AnimatorTimelineDriver driver;
    // findClip returns an index, and the check for 0 or more has to come before it is used on the
    // clips.
    const int c = graph->findClip("Walk");
    ASSERT_GE(c, 0);
    const AnimationClip& walk = graph->clips[static_cast<std::size_t>(c)];
    // Finds the walk clip's own rotation keys for one leg, so the expected pose comes from the
    // data and not from the driver. It stays null if the clip has no such track, which the
    // assertion below catches.
    const BoneTrack* track = nullptr;
    for (const auto& t : walk.tracks)
        if (!t.rotations.empty() && graph->bones[static_cast<std::size_t>(t.bone)] == "LeftUpperLeg")
            track = &t;
    ASSERT_NE(track, nullptr);
    Transform* leg = animator.boneTransform("LeftUpperLeg");
    ASSERT_NE(leg, nullptr);
    Vec3 restPosition;
    Quat legRest;
    ASSERT_TRUE(animator.restPose(graph->findBone("LeftUpperLeg"), restPosition, legRest));

    const float at = walk.length * 0.25f;
    const TimelineAnimationSample sample{"Walk", at, 1.0f};
    driver.sample(root, {&sample, 1});
    EXPECT_FALSE(animator.enabled()) << "the track owns the pose while it plays";
    EXPECT_NEAR(angle(leg->localRotation(), sampleRotation(*track, at)), 0.0f, 0.01f);
    // Stepping the world gives the animator two chances to overwrite the pose, and the leg must
    // still match the sample.
    w.step(2);
    EXPECT_NEAR(angle(leg->localRotation(), sampleRotation(*track, at)), 0.0f, 0.01f)
        << "the paused animator does not pose over it";

    // A clip that keys only the upper body leaves the legs in their rest pose, not in stride.
    const TimelineAnimationSample idle{"Idle", 0.5, 1.0f};
    // The leg is still in mid-stride from the walk sample, so it passes just if the driver resets
    // bones that the new clip has no keys for.
    driver.sample(root, {&idle, 1});
    EXPECT_NEAR(angle(leg->localRotation(), legRest), 0.0f, 0.01f);

    LogCapture log;
    const TimelineAnimationSample missing{"NoSuchClip", 0.0, 1.0f};
    // Sampled twice because a playing track asks in each frame; the second call must stay silent.
    driver.sample(root, {&missing, 1});
    driver.sample(root, {&missing, 1});
    EXPECT_EQ(log.count("no clip \"NoSuchClip\""), 1u) << "logged once per name";

    driver.release(root);
    EXPECT_TRUE(animator.enabled());
}
