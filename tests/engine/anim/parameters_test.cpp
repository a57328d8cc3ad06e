/*
 * Checks how an animator stores its parameters and how transitions read them. Setters take effect
 * at once, so the tests for damping and for wrong names read values back without stepping the
 * world. Triggers and conditions are evaluated during an update, so those tests step the world and
 * then look at the transition. Log output is captured where a misuse has to be reported once, or
 * not at all.
 */
#include "tests/engine/anim/anim_fixtures.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;
using namespace anim_test;

namespace {

// The defaults differ from zero and false, so a reset to the defaults can be told apart from
// cleared memory. The trigger is the only way from A to B.
const char* kParamGraph = R"({
  "parameters": [
    {"name": "Walk", "type": "float", "default": 0.25},
    {"name": "OnGround", "type": "bool", "default": true},
    {"name": "State", "type": "int", "default": 3},
    {"name": "Go", "type": "trigger"}
  ],
  "clips": {"A": {"length": 1, "loop": true}, "B": {"length": 1, "loop": true}},
  "layers": [{"name": "Base", "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "B"}],
              "transitions": [{"from": "A", "to": "B", "duration": 0.2,
                               "conditions": [{"parameter": "Go", "mode": "if"}]}]}]
})";

} // namespace

TEST(AnimatorParameters, DampedFloatApproachesTheTargetSmoothlyWithoutOvershoot) {
    World world;
    auto c = makeCharacter(world, graph(kParamGraph));
    // The setter without a smoothing time jumps straight to its value, so the curve starts at 0
    // and not at the default of 0.25.
    c.animator->setFloat("Walk", 0.0f);
    float previous = 0.0f;
    // Sixty frames of 1/60 make one second, ten times the smoothing time, which is ample for
    // settling within 0.001.
    for (int frame = 1; frame <= 60; ++frame) {
        c.animator->setFloat("Walk", 1.0f, 0.1f, 1.0f / 60.0f);
        const float v = c.animator->getFloat("Walk");
        // Equality is allowed because steps close to the target can become too small to change a
        // float.
        EXPECT_GE(v, previous) << "frame " << frame;
        EXPECT_LE(v, 1.0f) << "frame " << frame;
        // Six frames of 1/60 are 0.1 seconds, one smoothing time. A critically damped spring with
        // rate 2 / smoothing time has then covered 1 - 3 * exp(-2), about 0.594. The tolerance
        // leaves room for an approximated curve.
        if (frame == 6) {
            EXPECT_NEAR(v, 0.6f, 0.15f) << "one smoothing time in, a critically damped value is about 0.6";
        }
        previous = v;
    }
    EXPECT_NEAR(previous, 1.0f, 1e-3f);
}

// Both characters are damped for 0.1 seconds in total, one in six calls of 1/60 and the other in
// five calls of 0.02. The world never steps, so the delta passed to the setter is the only clock.
// The results may differ slightly because the step sizes do.
TEST(AnimatorParameters, DampingIsDrivenByTheDeltaTimeNotByTheNumberOfCalls) {
    World world;
    auto a = makeCharacter(world, graph(kParamGraph), "A");
    auto b = makeCharacter(world, graph(kParamGraph), "B");
    a.animator->setFloat("Walk", 0.0f);
    b.animator->setFloat("Walk", 0.0f);
    for (int i = 0; i < 6; ++i)
        a.animator->setFloat("Walk", 1.0f, 0.1f, 1.0f / 60.0f);
    for (int i = 0; i < 5; ++i)
        b.animator->setFloat("Walk", 1.0f, 0.1f, 0.02f);
    EXPECT_NEAR(a.animator->getFloat("Walk"), b.animator->getFloat("Walk"), 0.02f);
}

TEST(AnimatorParameters, DampedSetterEdgeCases) {
    struct Case {
        const char* what;
        float value, dampTime, deltaTime, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case starts from the default of 0.25, so an expected 0.25 means that the call changed
    // nothing. A stored NaN would be worse than a wrong value, since arithmetic with it gives NaN
    // again and damping could not recover.
    const Case cases[] = {
        {"a smoothing time of zero sets the value at once", 0.8f, 0.0f, 0.016f, 0.8f},
        {"a zero delta leaves the value where it is", 0.8f, 0.1f, 0.0f, 0.25f},
        {"a value that is not a number is ignored", nan, 0.1f, 0.016f, 0.25f},
    };
    for (const Case& k : cases) {
        // A new world and character per case keep any damping progress from leaking into the next
        // one.
        World world;
        auto c = makeCharacter(world, graph(kParamGraph));
        c.animator->setFloat("Walk", k.value, k.dampTime, k.deltaTime);
        EXPECT_FLOAT_EQ(c.animator->getFloat("Walk"), k.expected) << k.what;
    }
}

TEST(AnimatorParameters, UnknownNamesAndWrongTypesAreLoggedOncePerNameAndIgnored) {
    World world;
    auto c = makeCharacter(world, graph(kParamGraph));
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        c.animator->setFloat("Wlak", 1.0f);
        c.animator->setBool("Walk", true);
    }
    // The reads repeat the same two mistakes before the log is counted, so reads and writes
    // together may report a name only once. A failed read gives 0 or false.
    EXPECT_EQ(c.animator->getFloat("Wlak"), 0.0f);
    EXPECT_FALSE(c.animator->getBool("Walk"));
    // The refused setBool must not have overwritten the float.
    EXPECT_FLOAT_EQ(c.animator->getFloat("Walk"), 0.25f);
    EXPECT_EQ(log.count("no parameter 'Wlak'"), 1u);
    EXPECT_EQ(log.count("parameter 'Walk' of graph 'test' is a float, not a bool"), 1u);
}

TEST(AnimatorParameters, ATriggerStaysSetUntilATransitionConsumesIt) {
    World world;
    auto c = makeCharacter(world, graph(kParamGraph));
    // Enters A first, so the next step has a running state to leave.
    world.step();
    c.animator->setTrigger("Go");
    EXPECT_TRUE(c.animator->getBool("Go"));
    world.step();
    EXPECT_TRUE(c.animator->isInTransition(0));
    EXPECT_EQ(c.animator->nextStateInfo(0).name, "B");
    // The fade lasts 0.2 seconds and is still running, so the trigger is cleared when the
    // transition starts and not when it ends.
    EXPECT_FALSE(c.animator->getBool("Go")) << "the transition that used the trigger resets it";
}

TEST(AnimatorParameters, RestoringTheGraphStartsAgainFromTheDefaults) {
    World world;
    auto g = graph(kParamGraph);
    auto c = makeCharacter(world, g);
    // Moves the values and the current state away from their starting points, so that each check
    // after the reset can fail.
    c.animator->setFloat("Walk", 0.9f);
    c.animator->setBool("OnGround", false);
    c.animator->setInteger("State", 7);
    c.animator->play("B");
    world.step();

    LogCapture log;
    c.animator->setController(nullptr);
    c.animator->setFloat("Walk", 0.5f); // a motor that keeps writing while a cut-scene runs
    world.step(3);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "");
    EXPECT_TRUE(log.lines().empty()) << "parameters written without a graph are quietly dropped";

    // Assigns the same graph object again. Neither the 0.9 from before nor the 0.5 written in
    // between may survive, and A must be reported as the current state without a step.
    c.animator->setController(g);
    EXPECT_FLOAT_EQ(c.animator->getFloat("Walk"), 0.25f);
    EXPECT_TRUE(c.animator->getBool("OnGround"));
    EXPECT_EQ(c.animator->getInteger("State"), 3);
    EXPECT_EQ(c.animator->currentStateInfo(0).name, "A");
}

TEST(AnimatorParameters, TransitionConditionsCompareByTheirMode) {
    struct Case {
        const char* type;
        const char* mode;
        float threshold;
        float value; // written as the parameter's own type
        bool fires;
    };
    const Case cases[] = {
        {"bool", "if", 0, 1, true},
        {"bool", "if", 0, 0, false},
        {"bool", "ifNot", 0, 0, true},
        {"float", "greater", 0.5f, 0.5f, false},
        {"float", "greater", 0.5f, 0.51f, true},
        {"float", "less", 0.5f, 0.49f, true},
        {"int", "equals", 2, 2, true},
        {"int", "equals", 2, 3, false},
        {"int", "notEqual", 2, 3, true},
        {"int", "greater", 1, 1, false},
    };
    for (const Case& k : cases) {
        // std::to_string writes the threshold with six decimals, such as 2.000000, so conditions
        // on an int receive a decimal number too.
        const std::string json = R"({"parameters": [{"name": "P", "type": ")" + std::string(k.type) + R"("}],
            "clips": {"A": {"length": 1, "loop": true}},
            "layers": [{"name": "Base", "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "A"}],
              "transitions": [{"from": "A", "to": "B", "duration": 0.1, "conditions": [
                {"parameter": "P", "mode": ")" +
                                 std::string(k.mode) + R"(", "threshold": )" + std::to_string(k.threshold) +
                                 "}]}]}]}";
        World world(0.01f);
        auto c = makeCharacter(world, graph(json));
        // The setter has to fit the declared type, because a mismatched one is ignored and the
        // condition would then see the default.
        if (std::string(k.type) == "bool")
            c.animator->setBool("P", k.value != 0);
        else if (std::string(k.type) == "int")
            c.animator->setInteger("P", static_cast<int>(k.value));
        else
            c.animator->setFloat("P", k.value);
        // One step is enough to start the fade, and its 0.1 seconds span ten steps, so a
        // transition that fired is still visible here.
        world.step();
        EXPECT_EQ(c.animator->isInTransition(0), k.fires)
            << k.type << " " << k.mode << " " << k.threshold << " with " << k.value;
    }
}
