/*
 * Plays small graphs written as JSON and checks which clip events reach an EventReceiver, how
 * often and with what argument. Each test puts the receiver on the animator's own object, steps a
 * world with a fixed frame length and then reads the receiver's list or the captured log. The
 * stepped times are chosen against the event times, so changing a clip length, an event time or a
 * duration changes the expected calls.
 */
#include "tests/engine/anim/anim_fixtures.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace anim_test;

namespace {

// The receiver comes back through the reference; it belongs to the character's object, so the
// pointer lasts no longer than that object.
Character withReceiver(World& world, const std::string& json, EventReceiver*& receiver) {
    auto c = makeCharacter(world, graph(json));
    receiver = &c.root->addComponent<EventReceiver>();
    return c;
}

} // namespace

TEST(ClipEvents, FireOncePerLoopWhateverTheFrameLength) {
    const std::string json = oneClipGraph(1.0f, 0.0f, R"(, "events": [
        {"time": 0, "function": "Footstep", "int": 0}, {"time": 0.25, "function": "Footstep", "int": 1}])");
    for (float frame : {0.01f, 1.0f / 60.0f, 0.3f}) {
        World world(frame);
        EventReceiver* r = nullptr;
        withReceiver(world, json, r);
        world.stepSeconds(2.7f);
        // The clock is read back because the frames need not add up to exactly 2.7 s. At 2.7 the
        // first event is due at 0, 1 and 2 and the second at 0.25, 1.25 and 2.25, three times
        // each.
        const double played = world->time().time;
        EXPECT_EQ(r->count("Footstep 0"), static_cast<int>(played) + 1)
            << "the start point at entry and at each new loop, frame " << frame;
        EXPECT_EQ(r->count("Footstep 1"), static_cast<int>(played - 0.25) + 1) << "frame " << frame;
    }
}

TEST(ClipEvents, ANonLoopingClipFiresOncePerEntry) {
    const char* json = R"({
      "clips": {"Idle": {"length": 1, "loop": true},
                "Shot": {"length": 0.5, "events": [{"time": 0.4, "function": "Ping"}]}},
      "layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Shot", "clip": "Shot"}]}]})";
    World world(0.01f);
    EventReceiver* r = nullptr;
    auto c = withReceiver(world, json, r);
    c.animator->play("Shot");
    // Four lengths of Shot: a clip that wrongly looped would ping at 0.4, 0.9, 1.4 and 1.9.
    world.stepSeconds(2.0f);
    EXPECT_EQ(r->count("Ping"), 1) << "staying in the state after the clip ended fires nothing more";
    c.animator->play("Shot");
    world.stepSeconds(0.6f);
    EXPECT_EQ(r->count("Ping"), 2);
}

TEST(ClipEvents, ArgumentsReachTheOperationByItsType) {
    const std::string json = oneClipGraph(1.0f, 0.0f, R"(, "events": [
        {"time": 0.1, "function": "Footstep", "int": 7},
        {"time": 0.2, "function": "Ping"},
        {"time": 0.3, "function": "Note", "string": "left"},
        {"time": 0.4, "function": "Amount", "float": 0.5},
        {"time": 0.5, "function": "Amount", "int": 2},
        {"time": 0.6, "function": "Ping", "int": 3},
        {"time": 0.7, "function": "Footstep", "string": "oops"}])");
    World world(0.01f);
    EventReceiver* r = nullptr;
    withReceiver(world, json, r);
    LogCapture log;
    // Past the last event at 0.7 but short of the loop at 1, so each event comes up once. The int
    // 2 arrives as the float 2.000000, Ping drops its int, and the last event adds nothing to the
    // list.
    world.stepSeconds(0.75f);
    const std::vector<std::string> expected = {"Footstep 7",      "Ping", "Note left", "Amount 0.500000",
                                               "Amount 2.000000", "Ping"};
    EXPECT_EQ(r->received, expected);
    EXPECT_TRUE(log.contains("Animation event 'Footstep' of clip 'Loop'")) << "a string cannot become an int";
}

TEST(ClipEvents, AnEventNobodyReceivesIsLoggedOnceAndDisabledBehavioursReceiveNothing) {
    const std::string json = oneClipGraph(0.5f, 0.0f, R"(, "events": [
        {"time": 0.1, "function": "NobodyHome"}, {"time": 0.2, "function": "Ping"}])");
    World world(0.01f);
    EventReceiver* r = nullptr;
    withReceiver(world, json, r);
    r->setEnabled(false);
    LogCapture log;
    // The clip passes 0.1 four times in 2 s, yet one log line is expected.
    world.stepSeconds(2.0f);
    EXPECT_TRUE(r->received.empty());
    EXPECT_EQ(log.count("Animation event 'NobodyHome'"), 1u);
}

TEST(ClipEvents, OnlyTheHeaviestClipOfABlendFiresAndSilentLayersFireNothing) {
    const char* json = R"({
      "parameters": [{"name": "Speed", "type": "float"}],
      "clips": {
        "Slow": {"length": 1, "loop": true, "events": [{"time": 0.5, "function": "Note", "string": "slow"}]},
        "Fast": {"length": 1, "loop": true, "events": [{"time": 0.5, "function": "Note", "string": "fast"}]},
        "Wave": {"length": 1, "loop": true, "events": [{"time": 0.5, "function": "Note", "string": "wave"}]}
      },
      "layers": [
        {"name": "Base", "states": [{"name": "Move", "blend": {"type": "1D", "parameter": "Speed",
            "children": [{"clip": "Slow", "threshold": 0}, {"clip": "Fast", "threshold": 1}]}}]},
        {"name": "Arms", "weight": 0, "states": [{"name": "Wave", "clip": "Wave"}]}
      ]})";
    World world(0.01f);
    EventReceiver* r = nullptr;
    auto c = withReceiver(world, json, r);
    // With thresholds 0 and 1, a Speed of 0.3 weighs Slow 0.7 and Fast 0.3; 0.8 turns that into
    // 0.2 and 0.8.
    c.animator->setFloat("Speed", 0.3f);
    world.stepSeconds(1.0f);
    c.animator->setFloat("Speed", 0.8f);
    c.animator->setLayerWeight(1, 1.0f);
    world.stepSeconds(1.0f);
    const std::vector<std::string> expected = {"Note slow", "Note fast", "Note wave"};
    EXPECT_EQ(r->received, expected);
}

TEST(ClipEvents, AnEventThatDestroysItsCharacterEndsTheUpdateSafely) {
    const std::string json = oneClipGraph(1.0f, 1.0f, R"(, "events": [
        {"time": 0.1, "function": "Vanish"}, {"time": 0.1, "function": "Ping"}])");
    World world(0.01f);
    EventReceiver* r = nullptr;
    auto c = withReceiver(world, json, r);
    // Only this Ref may be asked after the step: it goes empty with the object, while c and r keep
    // pointers to what was destroyed.
    Ref<GameObject> root(c.root);
    world.stepSeconds(0.2f);
    EXPECT_FALSE(root);
    world.step(3);
}
