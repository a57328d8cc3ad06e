/*
 * Drives the animator's states and layers one frame at a time. A play or cross-fade request is
 * stored and carried out by the next update, so tests step the world before they look at the
 * result. They then read the current and next state, the normalised time, the bones, or a log of
 * state callbacks. That callback log is shared by all animators and tests, so it is cleared before
 * a sequence is compared. Later tests cover layer masks, callbacks that tear down their own
 * animator, and graphs assigned by reflection.
 */
#include "tests/engine/anim/anim_fixtures.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "engine/reflect/type_of.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace anim_test;

namespace {

// A, B and Once record their callbacks, while C does not. C shares A's clip but has no transition
// to A, so it can loop undisturbed. Once lasts 0.5 seconds without looping, turns the head to 30
// degrees and then leaves for A by itself.
const char* kMachine = R"({
  "parameters": [{"name": "Go", "type": "bool"}, {"name": "ToB", "type": "bool"}],
  "clips": {
    "A": {"length": 1, "loop": true},
    "B": {"length": 2, "loop": true},
    "Once": {"length": 0.5, "bones": {"Head": {"rotation": [[0, 0, 0, 0], [0.5, 30, 0, 0]]}}}
  },
  "layers": [{"name": "Base", "states": [
      {"name": "A", "clip": "A", "behaviours": [{"type": "TestStateRecorder", "fields": {"label": "A"}}]},
      {"name": "B", "clip": "B", "behaviours": [{"type": "TestStateRecorder", "fields": {"label": "B"}}]},
      {"name": "Once", "clip": "Once", "behaviours": [{"type": "TestStateRecorder", "fields": {"label": "Once"}}]},
      {"name": "C", "clip": "A"}
    ],
    "transitions": [
      {"from": "Once", "to": "A", "exitTime": 1, "duration": 0.1},
      {"from": "C", "to": "B", "exitTime": 0.5, "duration": 0.05, "conditions": [{"parameter": "Go", "mode": "if"}]},
      {"from": "Any", "to": "B", "duration": 0.05, "conditions": [{"parameter": "ToB", "mode": "if"}]}
    ]}]
})";

// Counts the steps after which layer 0 is still in transition. The step comes first, so a pending
// request gets started. The step that completes the fade is not counted, which is why callers add
// 1. Without a transition the result is 0.
int framesInTransition(World& world, Animator& a) {
    int frames = 0;
    // Bounds the loop, so a fade that never ends gives a failed check instead of a hanging test.
    for (int guard = 0; guard < 1000; ++guard) {
        world.step();
        if (!a.isInTransition(0))
            return frames;
        ++frames;
    }
    return frames;
}

// Pitch of the head in degrees relative to its parent. It is not wrapped, which is fine for the
// range of 0 to 30 degrees used here.
float headPitch(Animator& a) {
    return eulerAngles(a.boneTransform(HumanBodyBone::Head)->localRotation()).x;
}

} // namespace

TEST(AnimatorStateMachine, FixedTimeCrossFadeTakesItsDurationInAnimatorSeconds) {
    struct Case {
        float duration, speed;
        int frames; // at 100 frames per second
    };
    // The duration runs on the animator's clock: 0.25 seconds at speed 0.5 take 0.5 seconds of
    // world time, or 50 frames.
    for (const Case k : {Case{0.25f, 1.0f, 25}, Case{0.5f, 1.0f, 50}, Case{0.25f, 0.5f, 50}}) {
        World world(0.01f);
        auto c = makeCharacter(world, graph(kMachine));
        c.animator->speed = k.speed;
        world.step();
        c.animator->crossFadeInFixedTime("B", k.duration);
        EXPECT_EQ(c.animator->currentStateInfo(0).name, "A") << "a request takes effect at the next update";
        const int frames = framesInTransition(world, *c.animator) + 1;
        EXPECT_NEAR(frames, k.frames, 1) << "duration " << k.duration << " at speed " << k.speed;
        EXPECT_EQ(c.animator->currentStateInfo(0).name, "B");
    }
}

TEST(AnimatorStateMachine, NormalisedCrossFadeLastsAShareOfTheSourceStatesLength) {
    struct Case {
        const char* from;
        const char* to;
        int frames; // 0.25 of the source's length at 100 frames per second
    };
    // The share refers to the state being left: 0.25 of A's one second is 25 frames, and 0.25 of
    // B's two seconds is 50.
    for (const Case k : {Case{"A", "B", 25}, Case{"B", "A", 50}}) {
        World world(0.01f);
        auto c = makeCharacter(world, graph(kMachine));
        c.animator->play(k.from);
        world.step();
        c.animator->crossFade(k.to, 0.25f);
        EXPECT_NEAR(framesInTransition(world, *c.animator) + 1, k.frames, 1) << k.from << " to " << k.to;
        EXPECT_EQ(c.animator->currentStateInfo(0).name, k.to);
    }
}

TEST(AnimatorStateMachine, CrossFadeOffsetsStartTheDestinationPartWay) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.step();
    // The last argument is an offset in seconds here, so 0.5 of a two-second clip is 0.25 in
    // normalised time.
    c.animator->crossFadeInFixedTime("B", 0.1f, -1, 0.5f);
    world.step();
    EXPECT_NEAR(c.animator->nextStateInfo(0).normalizedTime, 0.25f + 0.005f, 1e-3f)
        << "half a second into a two-second clip, plus one frame";
    // This variant takes its offset in normalised time: 0.5 plus one frame of 0.01 in a one-second
    // clip gives 0.51. The request arrives one frame into the fade to B and replaces its
    // destination.
    c.animator->crossFade("A", 0.1f, 0, 0.5f);
    world.step();
    EXPECT_NEAR(c.animator->nextStateInfo(0).normalizedTime, 0.51f, 1e-3f);
}

TEST(AnimatorStateMachine, NormalisedTimeCountsLoopsAndKeepsGrowingAfterAClipEnds) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.stepSeconds(2.5f);
    const AnimatorStateInfo a = c.animator->currentStateInfo(0);
    EXPECT_EQ(a.name, "A");
    EXPECT_TRUE(a.loop);
    EXPECT_FLOAT_EQ(a.length, 1.0f);
    // The whole part counts finished loops, so the value is 2.5 and not 0.5.
    EXPECT_NEAR(a.normalizedTime, 2.5f, 0.015f);

    c.animator->play("C"); // plays the same clip without the way back
    world.stepSeconds(0.5f);
    c.animator->play("Once");
    world.stepSeconds(0.3f);
    const AnimatorStateInfo once = c.animator->currentStateInfo(0);
    EXPECT_EQ(once.name, "Once");
    EXPECT_FALSE(once.loop);
    // 0.3 of 0.5 seconds is 0.6, and the tolerance allows for about one frame, which is 0.02 here.
    EXPECT_NEAR(once.normalizedTime, 0.6f, 0.025f);
    // The curve rises from 0 to 30 degrees over the clip, so at 0.6 it gives 18.
    EXPECT_NEAR(headPitch(*c.animator), 18.0f, 1.0f);
}

TEST(AnimatorStateMachine, ANonLoopingClipHoldsItsLastFrameAndItsExitTimeTransitionLeavesIt) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.step();
    c.animator->play("Once");
    world.stepSeconds(0.45f);
    // The exit time of 1 lies at 0.5 seconds, so nothing may happen at 0.45.
    EXPECT_FALSE(c.animator->isInTransition(0));
    world.stepSeconds(0.07f);
    // At 0.52 seconds the fade has begun but not ended, as it lasts 0.1 seconds. The source is
    // still Once, with a normalised time of about 1.04 that has grown beyond the end of the clip.
    ASSERT_TRUE(c.animator->isInTransition(0));
    EXPECT_EQ(c.animator->nextStateInfo(0).name, "A");
    EXPECT_GT(c.animator->currentStateInfo(0).normalizedTime, 1.0f);
    world.stepSeconds(0.2f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "A");
}

TEST(AnimatorStateMachine, AnExitTimeBelowOneIsCheckedOncePerLoop) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.step();
    c.animator->play("C");
    world.stepSeconds(0.7f); // past the exit point of the first loop
    c.animator->setBool("Go", true);
    world.stepSeconds(0.7f); // 1.4 loops in
    EXPECT_FALSE(c.animator->isInTransition(0)) << "the first loop's exit point has passed";
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "C");
    // Now 1.52 loops in, past the second exit point at 1.5, and this time the condition holds.
    // Either result is accepted because the fade takes only 0.05 seconds.
    world.stepSeconds(0.12f);
    EXPECT_TRUE(c.animator->isInTransition(0) || c.animator->currentStateInfo(0).name == "B");
}

TEST(AnimatorStateMachine, StateCallbacksRunInOrderAcrossATransition) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    // Drops whatever earlier tests recorded, before the first update adds its own entries.
    StateRecorder::calls().clear();
    world.step();
    // A fade of 0.025 seconds needs three steps of 0.01: it starts in the first, runs in the
    // second and completes in the third.
    c.animator->crossFadeInFixedTime("B", 0.025f);
    world.step(3);
    // New states are entered before any update call, and update calls for both states come before
    // the move calls. On the completing frame A gets its exit first, and therefore no further
    // update or move.
    const std::vector<std::string> expected = {
        "enter A",  "update A", "move A",                       // first update
        "enter B",  "update A", "update B", "move A", "move B", // the transition begins
        "update A", "update B", "move A",   "move B",           // it runs
        "exit A",   "update B", "move B",                       // it completes
    };
    EXPECT_EQ(StateRecorder::calls(), expected);

    StateRecorder::calls().clear();
    c.animator->play("Once");
    world.step();
    const std::vector<std::string> instant = {"enter Once", "exit B", "update Once", "move Once"};
    EXPECT_EQ(StateRecorder::calls(), instant)
        << "an instant switch enters the new state before leaving the old";
}

TEST(AnimatorStateMachine, EachAnimatorHasItsOwnCallbacksToldItsOwnNormalisedTime) {
    World world(0.01f);
    auto g = graph(kMachine);
    // The counter is static, so only differences from this value mean anything.
    const int before = StateRecorder::instances();
    auto first = makeCharacter(world, g, "First");
    EXPECT_EQ(StateRecorder::instances() - before, 3) << "one instance per state that names a callback";
    world.stepSeconds(0.5f);
    auto second = makeCharacter(world, g, "Second");
    // The second animator shares the graph but must get three recorders of its own, otherwise the
    // two would overwrite each other's state.
    EXPECT_EQ(StateRecorder::instances() - before, 6);
    world.step();
    // The first animator has played 51 frames and the second only one, so their times stay apart
    // even though they share a graph.
    EXPECT_NEAR(StateRecorder::lastTimes()[first.animator], 0.51f, 0.011f);
    EXPECT_NEAR(StateRecorder::lastTimes()[second.animator], 0.01f, 1e-4f);
}

TEST(AnimatorStateMachine, AnyStateTransitionsDoNotRestartTheirOwnDestination) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.step();
    // The parameter is a bool and stays true, so the condition keeps holding in every later frame,
    // including those spent in B.
    c.animator->setBool("ToB", true);
    world.stepSeconds(0.1f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "B");
    world.stepSeconds(0.5f);
    EXPECT_FALSE(c.animator->isInTransition(0));
    // B has played for about 0.6 of its two seconds, so its time is near 0.3. Restarting over and
    // over would keep it close to 0.
    EXPECT_GT(c.animator->currentStateInfo(0).normalizedTime, 0.25f);
}

TEST(AnimatorStateMachine, CrossFadeRequestsAgainstTheRunningTransition) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.step();
    c.animator->crossFadeInFixedTime("B", 0.2f);
    for (int i = 0; i < 15; ++i) {
        c.animator->crossFadeInFixedTime("B", 0.2f); // a motor asking every step
        world.step();
    }
    // That makes 21 steps, just over the fade's 0.2 seconds. Had the last request restarted the
    // fade at step 15, it would still be running.
    world.step(6);
    EXPECT_FALSE(c.animator->isInTransition(0))
        << "asking again for the destination does not restart the fade";
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "B");

    // Asking for the current state restarts it with a blend from itself.
    world.stepSeconds(0.5f);
    c.animator->crossFadeInFixedTime("B", 0.1f);
    world.step();
    ASSERT_TRUE(c.animator->isInTransition(0));
    EXPECT_EQ(c.animator->nextStateInfo(0).name, "B");
    // The new run of B is one frame old, 0.01 / 2 = 0.005, while the old run it blends from is
    // already far into the clip.
    EXPECT_LT(c.animator->nextStateInfo(0).normalizedTime, 0.01f);
}

TEST(AnimatorStateMachine, InterruptingATransitionKeepsTheHeavierStateAsTheSource) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.step();
    c.animator->crossFadeInFixedTime("B", 0.5f);
    // A fifth of the fade has passed, so A still weighs about 0.8 and B about 0.2. When the next
    // request interrupts, A is kept as the source and B is dropped.
    world.stepSeconds(0.1f);
    StateRecorder::calls().clear();
    c.animator->crossFadeInFixedTime("Once", 0.2f);
    world.step();
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "A");
    EXPECT_EQ(c.animator->nextStateInfo(0).name, "Once");
    ASSERT_GE(StateRecorder::calls().size(), 2u);
    // The dropped state leaves before the new one enters, the reverse of the order in an instant
    // switch.
    EXPECT_EQ(StateRecorder::calls()[0], "exit B");
    EXPECT_EQ(StateRecorder::calls()[1], "enter Once");
}

TEST(AnimatorStateMachine, AMissingStateIsLoggedOncePerNameAndChangesNothing) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.step();
    LogCapture log;
    // Six requests through two different functions must still give a single log line for the name.
    for (int i = 0; i < 3; ++i) {
        c.animator->crossFadeInFixedTime("Jmup", 0.1f);
        c.animator->play("Jmup");
        world.step();
    }
    // No step follows before the log is counted, so the name is looked up in the call itself.
    c.animator->crossFade("Nope", 0.1f, 0);
    EXPECT_EQ(log.count("has no state 'Jmup'"), 1u);
    EXPECT_EQ(log.count("has no state 'Nope'"), 1u);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "A");
    EXPECT_FALSE(c.animator->isInTransition(0));
}

TEST(AnimatorStateMachine, PlaybackSpeedScalesTimeAndZeroFreezesIt) {
    World world(0.01f);
    auto c = makeCharacter(world, graph(kMachine));
    world.step();
    const float start = c.animator->currentStateInfo(0).normalizedTime;
    // One second at a tenth of the speed advances the one-second clip by 0.1.
    c.animator->speed = 0.1f; // a hit pause
    world.stepSeconds(1.0f);
    EXPECT_NEAR(c.animator->currentStateInfo(0).normalizedTime - start, 0.1f, 0.005f);
    c.animator->speed = 0.0f;
    // Taken once and used for both checks below, so neither a speed of 0 nor a negative one may
    // move the time at all.
    const float frozen = c.animator->currentStateInfo(0).normalizedTime;
    world.stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(c.animator->currentStateInfo(0).normalizedTime, frozen);
    c.animator->speed = -3.0f;
    world.stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(c.animator->currentStateInfo(0).normalizedTime, frozen) << "negative speeds count as 0";
}

TEST(AnimatorStateMachine, LayerWeightsBlendALayersPoseOverTheBaseWithinItsMask) {
    const char* layered = R"({
      "clips": {
        "Base": {"length": 1, "loop": true, "bones": {"LeftUpperArm": {"rotation": [[0, 0, 0, 0]]}}},
        "Raise": {"length": 1, "loop": true, "bones": {"LeftUpperArm": {"rotation": [[0, -80, 0, 0]]},
                                                       "RightUpperArm": {"rotation": [[0, -80, 0, 0]]}}}
      },
      "layers": [
        {"name": "Base", "states": [{"name": "Base", "clip": "Base"}]},
        {"name": "Arms", "weight": 0, "mask": ["LeftUpperArm"], "states": [{"name": "Raise", "clip": "Raise"}]}
      ]})";
    struct Case {
        float weight, left;
    };
    // The raised pose is -80 degrees, so half the weight should give -40. The same clip also
    // raises the right arm, which is missing from the mask, so that arm shows whether the mask
    // works.
    for (const Case k : {Case{0.0f, 0.0f}, Case{0.5f, -40.0f}, Case{1.0f, -80.0f}}) {
        World world(0.01f);
        auto c = makeCharacter(world, graph(layered));
        // The layer starts with the weight of 0 written in the graph.
        EXPECT_FLOAT_EQ(c.animator->layerWeight(1), 0.0f);
        c.animator->setLayerWeight(1, k.weight);
        c.animator->setLayerWeight(0, 0.0f); // the base layer plays regardless
        world.step();
        // Wrapping makes an angle reported as 320 degrees read as -40, so it can be compared with
        // the signed expectation.
        const float left = wrapAngle180(
            eulerAngles(c.animator->boneTransform(HumanBodyBone::LeftUpperArm)->localRotation()).x);
        const float right = wrapAngle180(
            eulerAngles(c.animator->boneTransform(HumanBodyBone::RightUpperArm)->localRotation()).x);
        EXPECT_NEAR(left, k.left, 0.5f) << "weight " << k.weight;
        EXPECT_NEAR(right, 0.0f, 1e-3f) << "the mask keeps the layer off the right arm";
    }
}

TEST(AnimatorStateMachine, LayerQueriesOutOfRangeAreLoggedAndHarmless) {
    World world;
    auto c = makeCharacter(world, graph(kMachine));
    LogCapture log;
    // The graph has one layer, so only index 0 is valid. Writes to another index are ignored, and
    // reads return 0 or an empty state info, whether the index is too large or negative.
    c.animator->setLayerWeight(4, 1.0f);
    EXPECT_EQ(c.animator->layerWeight(4), 0.0f);
    EXPECT_EQ(c.animator->currentStateInfo(-2).name, "");
    EXPECT_EQ(c.animator->layerCount(), 1);
    EXPECT_EQ(c.animator->layerIndex("Base"), 0);
    EXPECT_TRUE(log.contains("has 1 layers"));
}

// State callbacks run inside the animator's update, so after each one the animator may have lost
// its graph, been switched off or ceased to exist. The update has to notice this and stop. The
// second layer matters here, as it is work that would otherwise still follow the first layer's
// callback.
TEST(AnimatorStateMachine, ACallbackMayDestroyDisableOrUnplugItsAnimatorMidUpdate) {
    for (const char* act : {"destroy", "drop", "deactivate"}) {
        const std::string json =
            R"({"clips": {"A": {"length": 1, "loop": true, "rootMotion": {"velocity": [0, 0, 1]}}},
            "layers": [{"name": "Base", "states": [{"name": "A", "clip": "A",
              "behaviours": [{"type": "TestStateVandal", "fields": {"act": ")" +
            std::string(act) + R"("}}]}]},
                       {"name": "Top", "states": [{"name": "A", "clip": "A"}]}]})";
        World world(0.01f);
        auto c = makeCharacter(world, graph(json));
        // c.root is a plain pointer and must not be used once the object is destroyed. The Ref
        // turns false instead, so it is tested before anything else is touched.
        Ref<GameObject> root(c.root);
        world.step(3);
        if (std::string(act) == "destroy") {
            EXPECT_FALSE(root);
            continue;
        }
        ASSERT_TRUE(root);
        // The clip moves at 1 unit per second, so a single frame that reached root motion would
        // already leave 0.01 here.
        EXPECT_FLOAT_EQ(c.root->transform().position().z, 0.0f)
            << act << ": the update ended before root motion";
        if (std::string(act) == "drop") {
            EXPECT_FALSE(c.animator->hasController());
        }
    }
}

TEST(AnimatorStateMachine, AGraphAssignedThroughItsFieldIsPickedUpAndCopiedWithTheComponent) {
    World world(0.01f);
    auto g = graph(oneClipGraph(1.0f, 1.0f));
    GameObject& root = world.create("Hero");
    auto& a = root.addComponent<Animator>();
    const reflect::ClassInfo* cls = reflect::Registry::instance().classOf(a);
    ASSERT_NE(cls, nullptr);
    const reflect::FieldInfo* field = cls->findField("controller");
    ASSERT_NE(field, nullptr);
    // The cast below is unchecked, so the field's kind is asserted first.
    ASSERT_EQ(field->type()->kind, reflect::Kind::Asset);
    // What the scene loader does with an asset field: write the reference in place.
    static_cast<AssetRef<AnimatorController>*>(field->address(cls->ownerOf(&a)))->ptr = g;
    // setController is never called, so the update itself has to discover the new reference. Ten
    // frames at 1 unit per second then give 0.1.
    world.step(10);
    EXPECT_EQ(a.currentStateInfo(0).name, "Loop");
    EXPECT_NEAR(root.transform().position().z, 0.1f, 1e-4f);

    GameObject& copy = world.create("Copy");
    auto& b = copy.addComponent<Animator>();
    // Assignment carries over the graph and settings, but b must go on driving its own object: the
    // next check expects the copy to move, not the hero.
    b = a;
    b.speed = 2.0f;
    world.step(10);
    EXPECT_NEAR(copy.transform().position().z, 0.2f, 1e-4f);
    // a has played 20 frames at its own speed of 1, so neither the copy nor its doubled speed has
    // affected it.
    EXPECT_NEAR(a.currentStateInfo(0).normalizedTime, 0.2f, 1e-4f);
}

// The exit point lies exactly where the state begins, so the test for passing it must include the
// starting time itself. If it did not, Pass would stay current after the first update.
TEST(AnimatorStateMachine, AnExitTimeAtTheStartLeavesOnTheFirstUpdate) {
    const char* json = R"({"clips": {"A": {"length": 1, "loop": true}},
      "layers": [{"name": "Base", "states": [{"name": "Pass", "clip": "A"}, {"name": "A", "clip": "A"}],
                  "transitions": [{"from": "Pass", "to": "A", "exitTime": 0, "duration": 0}]}]})";
    World world(0.01f);
    auto c = makeCharacter(world, graph(json));
    world.step();
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "A");
    // Running past a loop boundary confirms that the character stays in A, which has no transition
    // of its own.
    world.stepSeconds(1.5f);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "A");
}
