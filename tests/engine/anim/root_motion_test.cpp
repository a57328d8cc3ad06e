/*
 * Follows root motion from the clip to the character. Each frame the animator works out a
 * displacement and publishes it as deltaPosition. The displacement then either moves the transform
 * or is left to a behaviour that reads it in onAnimatorMove, depending on the animator's flags.
 * The tests compare the published step with the distance the transform travels, for blends,
 * turning, curves and loops.
 */
#include "tests/engine/anim/anim_fixtures.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace anim_test;

namespace {

// Clips of equal length, so the blend's speed is the plain mix of theirs; Long is twice as long.
const char* kBlend = R"({
  "parameters": [{"name": "Walk", "type": "float"}],
  "clips": {
    "Slow": {"length": 1, "loop": true, "rootMotion": {"velocity": [0, 0, 1]}},
    "Fast": {"length": 1, "loop": true, "rootMotion": {"velocity": [0, 0, 3]}},
    "Long": {"length": 2, "loop": true, "rootMotion": {"velocity": [0, 0, 5]}}
  },
  "layers": [{"name": "Base", "states": [
    {"name": "Move", "blend": {"type": "1D", "parameter": "Walk",
      "children": [{"clip": "Fast", "threshold": 1}, {"clip": "Slow", "threshold": 0}]}},
    {"name": "Warp", "blend": {"type": "1D", "parameter": "Walk",
      "children": [{"clip": "Slow", "threshold": 0}, {"clip": "Long", "threshold": 1}]}}
  ]}]
})";

// Advances the world by one frame and divides the length of that frame's displacement by the frame
// time, so 0.02 in 0.01 seconds gives 2. The direction is lost, and two calls measure two
// successive frames.
float speedAfterAFrame(World& world, Animator& a) {
    world.step();
    return glm::length(a.deltaPosition()) / world.frameTime();
}

// Takes the root motion itself, as a motor does.
struct MotionTaker : Behaviour {
    // Sum of the displacements over all calls, to be compared with the distance the clip should
    // cover.
    Vec3 seen{0.0f};
    int calls = 0;
    // The animator is looked up on the same object and used without a check, so this behaviour
    // belongs next to an Animator.
    void onAnimatorMove() override {
        Animator* a = gameObject().getComponent<Animator>();
        seen += a->deltaPosition();
        ++calls;
    }
};

} // namespace

TEST(RootMotion, AOneDimensionalBlendMovesAtTheWeightedMixOfItsClips) {
    struct Case {
        float walk, speed;
    };
    // At 0.25 the mix is 0.75 * 1 + 0.25 * 3 = 1.5. Values outside the thresholds hold the nearest
    // clip, so -1 gives 1 and 2 gives 3. The graph lists the faster clip first, so the blend
    // cannot rely on sorted children.
    for (const Case k : {Case{-1.0f, 1.0f}, Case{0.0f, 1.0f}, Case{0.25f, 1.5f}, Case{0.5f, 2.0f},
                         Case{1.0f, 3.0f}, Case{2.0f, 3.0f}}) {
        World world(0.01f);
        auto c = makeCharacter(world, graph(kBlend));
        c.animator->setFloat("Walk", k.walk);
        EXPECT_NEAR(speedAfterAFrame(world, *c.animator), k.speed, 1e-3f) << "Walk " << k.walk;
    }
}

TEST(RootMotion, ClipsOfDifferentLengthsPlayInStepAndStillMixTheirSpeeds) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kBlend));
    c.animator->play("Warp");
    c.animator->setFloat("Walk", 1.0f);
    // The play request takes effect in this step, so the measurement that follows sees a frame
    // spent wholly in Warp.
    world.step();
    EXPECT_NEAR(speedAfterAFrame(world, *c.animator), 5.0f, 1e-3f) << "on a threshold the clip plays alone";
    c.animator->setFloat("Walk", 0.5f);
    const float mixed = speedAfterAFrame(world, *c.animator);
    EXPECT_GT(mixed, 1.0f);
    EXPECT_LT(mixed, 5.0f);
    // The blended state's length is mixed as well: 0.5 * 1 + 0.5 * 2 = 1.5.
    EXPECT_NEAR(c.animator->currentStateInfo(0).length, 1.5f, 1e-4f);
}

TEST(RootMotion, TheDisplacementIsGivenWithAndWithoutTheApplyFlag) {
    for (bool apply : {true, false}) {
        World world(0.01f);
        auto c = makeCharacter(world, graph(oneClipGraph(1.0f, 2.0f)));
        c.animator->applyRootMotion = apply;
        world.stepSeconds(1.0f);
        // The clip moves at 2 units per second, so a frame of 0.01 seconds gives 0.02 whether or
        // not the flag is set.
        EXPECT_NEAR(c.animator->deltaPosition().z, 0.02f, 1e-5f) << "apply " << apply;
        // rootPosition is where the motion leads. When applied, the transform is already there;
        // otherwise it is one frame's displacement ahead.
        EXPECT_NEAR(c.animator->rootPosition().z - c.root->transform().position().z, apply ? 0.0f : 0.02f,
                    1e-4f);
        EXPECT_NEAR(c.root->transform().position().z, apply ? 2.0f : 0.0f, 1e-3f) << "apply " << apply;
    }
}

TEST(RootMotion, FollowsTheCharactersFacingAndTurnsItWithAngularMotion) {
    const char* turning = R"({
      "clips": {"Arc": {"length": 1, "loop": true, "rootMotion": {"velocity": [0, 0, 1], "angularVelocity": 90}}},
      "layers": [{"name": "Base", "states": [{"name": "Arc", "clip": "Arc"}]}]})";
    World world(0.01f);
    auto c = makeCharacter(world, graph(turning));
    c.root->transform().setRotation(euler(0, 90, 0));
    world.step();
    EXPECT_NEAR(c.animator->deltaPosition().x, 0.01f, 1e-5f) << "facing +X, forward motion goes along +X";
    // The step must use the facing from before this frame's turn. Turning by 0.9 degrees first
    // would give 0.01 * sin(0.9°), about 0.00016 on z, which exceeds the tolerance.
    EXPECT_NEAR(c.animator->deltaPosition().z, 0.0f, 1e-5f);
    world.stepSeconds(0.99f);
    EXPECT_LT(angle(c.root->transform().rotation(), euler(0, 180, 0)), 0.5f) << "a quarter turn per second";
}

TEST(RootMotion, ACurveGivesItsOffsetOncePerLoop) {
    // Each curve row is a time followed by an x, y, z offset from the start of the loop.
    const char* curved = R"({
      "clips": {"Hop": {"length": 1, "loop": true, "rootMotion": {"curve": [[0, 0, 0, 0], [0.5, 0, 0, 1.5], [1, 0, 0, 2]]}}},
      "layers": [{"name": "Base", "states": [{"name": "Hop", "clip": "Hop"}]}]})";
    World world(0.01f);
    auto c = makeCharacter(world, graph(curved));
    world.stepSeconds(2.5f);
    // Two full loops give 2 each and the half loop adds 1.5, so 5.5 in total. At the wrap the
    // curve falls from 2 to 0, and that drop must not be counted as backward motion.
    EXPECT_NEAR(c.root->transform().position().z, 2.0f * 2 + 1.5f, 1e-3f);
}

TEST(RootMotion, AComponentThatTakesTheMotionItselfSeesItAndTheTransformStays) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(oneClipGraph(1.0f, 2.0f)));
    auto& taker = c.root->addComponent<MotionTaker>();
    c.animator->rootMotionHandledByScript = true;
    world.stepSeconds(0.5f);
    // Half a second holds 50 frames, each with one call and a displacement of 0.02, so the sum is
    // 1.0.
    EXPECT_EQ(taker.calls, 50);
    EXPECT_NEAR(taker.seen.z, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(c.root->transform().position().z, 0.0f);

    // The behaviour stays attached, so the flag alone decides who moves the transform.
    c.animator->rootMotionHandledByScript = false;
    world.stepSeconds(0.5f);
    EXPECT_NEAR(c.root->transform().position().z, 1.0f, 1e-3f)
        << "without a handler the flag moves the transform";
}

TEST(RootMotion, NothingMovesWithoutAGraphOrWhileFrozen) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(oneClipGraph(1.0f, 2.0f)));
    // Produces a displacement first, so the zero expected below shows that removing the graph
    // clears it.
    world.step();
    auto saved = c.animator->controller.ptr;
    c.animator->setController(nullptr);
    world.step();
    EXPECT_EQ(c.animator->deltaPosition(), Vec3(0.0f));
    c.animator->setController(saved);
    // Here the graph is back in place, so only the speed of 0 stops the motion.
    c.animator->speed = 0.0f;
    world.step();
    EXPECT_EQ(c.animator->deltaPosition(), Vec3(0.0f));
}
