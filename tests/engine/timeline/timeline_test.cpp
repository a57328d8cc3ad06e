/*
 * Plays timelines in a stepped test world and checks what the tracks do to the objects bound to
 * them. A test typically sets an asset on the Stage's player, binds objects by stream name, calls
 * play and steps frames; the effects are then read from the targets, the signals list or a driver
 * that records animation samples. Stopping matters as much as playing, since tracks must put back
 * values they changed. The lamp, label and agent are reached through their reflected names, so
 * their registration is part of the setup.
 */
#include "engine/camera/camera_brain.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/timeline/signal_receiver.h"
#include "engine/timeline/timeline_loader.h"
#include "engine/timeline/timeline_player.h"
#include "engine/timeline/timeline_system.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <map>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// last keeps just the latest samples for a target, copied out of the span because the tests read
// them after the call. released grows with every call, so a second release would show. Both go by
// object name, not by stream name.
struct RecordingDriver : TimelineAnimationDriver {
    std::map<std::string, std::vector<TimelineAnimationSample>> last;
    std::vector<std::string> released;
    void sample(GameObject& target, std::span<const TimelineAnimationSample> samples) override {
        last[target.name].assign(samples.begin(), samples.end());
    }
    void release(GameObject& target) override { released.push_back(target.name); }
};

// Stand-ins for the components the kit's tracks drive through their fields.
struct TestLamp : Behaviour {
    // The start values differ from those the light clip writes in the kit test, so both a half-way
    // blend and the return on stop can be seen.
    Color color = Color(0.0f, 0.0f, 1.0f, 1.0f);
    float intensity = 1.0f;
    float bounceIntensity = 0.5f;
    float range = 4.0f;
};
struct TestLabel : Behaviour {
    std::string text = "before";
    Color color = Color::black();
    int fontSize = 30;
};
struct TestAgent : Behaviour {
    std::vector<Vec3> destinations;
    void setDestination(Vec3 p) { destinations.push_back(p); }
};

KARVOSSA_REFLECT(TimelineTestComponents) {
    reflect::Class<TestLamp>("TestLamp")
        .base<Behaviour>()
        .field("color", &TestLamp::color)
        .field("intensity", &TestLamp::intensity)
        .field("bounceIntensity", &TestLamp::bounceIntensity)
        .field("range", &TestLamp::range);
    reflect::Class<TestLabel>("TestLabel")
        .base<Behaviour>()
        .field("text", &TestLabel::text)
        .field("color", &TestLabel::color)
        .field("fontSize", &TestLabel::fontSize);
    reflect::Class<TestAgent>("TestAgent").base<Behaviour>().op("setDestination", &TestAgent::setDestination);
}

std::shared_ptr<TimelineAsset> timeline(const std::string& json) {
    std::string error;
    auto t = parseTimeline(json, "test", "timelines/test.json", error);
    // ASSERT would need a void function, so a bad timeline is reported here and the caller still
    // gets the null pointer.
    EXPECT_TRUE(t) << error;
    return t;
}

struct Stage {
    // world comes first because cutscene and player are made from it, and members are initialised
    // in the order they are declared.
    TestWorld world;
    GameObject& cutscene = world.create("Cutscene");
    TimelinePlayer& player = cutscene.addComponent<TimelinePlayer>();
    std::vector<std::string> signals;

    Stage() {
        player.signalFired.addListener([this](const std::string& s) { signals.push_back(s); });
    }
    // Steps frames until the player's time reaches t (or it stops).
    void playTo(double t) {
        // A time within 1e-9 below t counts as reached, so rounding in the summed frame times
        // costs no extra frame. A paused player ends the loop at once, and the guard ends it when
        // time stands still, as at the end in Hold mode.
        for (int guard = 0; guard < 100000 && player.isPlaying() && player.time() < t - 1e-9; ++guard)
            world.step();
    }
};

} // namespace

TEST(TimelinePlayer, AFixtureTimelineAnimatesActivatesAndSignals) {
    Stage s;
    auto driver = std::make_shared<RecordingDriver>();
    s.world->subsystem<TimelineSystem>().setAnimationDriver(driver);
    GameObject& actor = s.world.create("Actor");
    GameObject& door = s.world.create("Door");
    door.setActive(false);
    GameObject& events = s.world.create("Events");
    int booms = 0;
    events.addComponent<SignalReceiver>().reactionFor("Boom").addListener([&] { ++booms; });
    GameObject& mainCam = s.world.create("Main Camera");
    CameraBrain& brain = mainCam.addComponent<CameraBrain>();
    GameObject& shots = s.world.create("Shots", &s.cutscene);
    VirtualCamera& wide = s.world.create("Wide", &shots).addComponent<VirtualCamera>();
    wide.priority = 0;
    s.world.create("Gameplay").addComponent<VirtualCamera>();

    std::string error;
    auto asset = loadTimelineFile(KARVOSSA_SOURCE_DIR "/tests/engine/timeline/fixtures/cutscene.json", error);
    ASSERT_TRUE(asset) << error;
    EXPECT_EQ(asset->name, "cutscene");
    s.player.setAsset(asset);

    // Bound by stream name, in asset order, as the cut-scene controller does.
    const auto outputs = s.player.outputs();
    ASSERT_EQ(outputs.size(), 4u);
    const char* names[] = {"Player", "Door", "Events", "Camera"};
    for (std::size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ(outputs[i].streamName, names[i]);
    s.player.setGenericBinding("Player", &actor);
    s.player.setGenericBinding("Door", &door);
    s.player.setGenericBinding("Events", &events);
    s.player.setGenericBinding("Camera", &brain);
    // The brain component was bound, yet the object that carries it comes back.
    EXPECT_EQ(s.player.getGenericBinding("Camera"), &mainCam);

    s.player.play();
    EXPECT_EQ(s.player.state(), TimelineState::Playing);
    EXPECT_DOUBLE_EQ(s.player.duration(), 3.0);
    s.playTo(0.5);
    ASSERT_EQ(driver->last["Actor"].size(), 1u);
    EXPECT_EQ(driver->last["Actor"][0].clip, "Wave");
    EXPECT_NEAR(driver->last["Actor"][0].time, 0.5, 1e-6);
    EXPECT_FALSE(door.activeSelf());
    EXPECT_TRUE(brain.isLive(wide));

    s.playTo(1.25);
    EXPECT_TRUE(door.activeSelf());
    EXPECT_EQ(booms, 0);

    s.playTo(1.75);
    EXPECT_EQ(booms, 1);
    // samples refers to the driver's own entry, which the next sampled frame overwrites, so these
    // checks must come before the next playTo. The 0.02 tolerance leaves room for one frame of
    // 1/60, about 0.0167, past 1.75.
    const auto& samples = driver->last["Actor"];
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].clip, "Bow");
    EXPECT_NEAR(samples[0].weight + samples[1].weight, 1.0f, 1e-5f);
    EXPECT_NEAR(samples[1].weight, 0.5f, 0.02f);
    EXPECT_NEAR(samples[1].time, 0.5, 0.02);

    s.playTo(2.5);
    EXPECT_FALSE(door.activeSelf());
    s.playTo(10.0);
    EXPECT_EQ(s.player.state(), TimelineState::Stopped);
    EXPECT_EQ(s.signals, (std::vector<std::string>{"Boom", "End"}));
    EXPECT_EQ(booms, 1);
    EXPECT_EQ(driver->released, std::vector<std::string>{"Actor"});
    EXPECT_FALSE(brain.hasOverride());
    EXPECT_FALSE(door.activeSelf()); // reverted: it was off before
}

TEST(TimelinePlayer, ASkipToJustBeforeTheEndPlaysTheLastTenthOfASecond) {
    Stage s;
    s.player.setAsset(
        timeline(R"({"duration": 12, "tracks": [{"type": "signal", "name": "Events", "signals": [
        {"time": 5, "signal": "Mid"}, {"time": 6, "signal": "Retro", "retroactive": true},
        {"time": 11.95, "signal": "Late"}, {"time": 12, "signal": "End"}]}]})"));
    int stops = 0;
    s.player.stopped.addListener([&] { ++stops; });
    s.player.play();
    s.world.step();

    // The jump passes 5 and 6: Mid is lost, while Retro fires because it is retroactive.
    s.player.setTime(s.player.duration() - 0.1);
    EXPECT_DOUBLE_EQ(s.player.time(), 11.9);
    // Five frames of 1/60 bring 11.9 to about 11.983, past Late at 11.95 and short of the end at
    // 12. The sixth completes the tenth of a second.
    s.world.step(5);
    EXPECT_TRUE(s.player.isPlaying());
    EXPECT_NEAR(s.player.time(), 11.9 + 5.0 / 60.0, 1e-5);
    EXPECT_EQ(s.signals, (std::vector<std::string>{"Retro", "Late"}));

    s.world.step();
    // Stopping puts the time back to 0, yet the signal at exactly 12 must still have fired.
    EXPECT_EQ(s.player.state(), TimelineState::Stopped);
    EXPECT_DOUBLE_EQ(s.player.time(), 0.0);
    EXPECT_EQ(s.signals, (std::vector<std::string>{"Retro", "Late", "End"}));
    EXPECT_EQ(stops, 1);

    s.player.setTime(-3.0);
    EXPECT_DOUBLE_EQ(s.player.time(), 0.0);
    s.player.setTime(99.0);
    EXPECT_DOUBLE_EQ(s.player.time(), 12.0);
}

TEST(TimelinePlayer, PauseHoldsTheTimeAndWrapModesDecideTheEnd) {
    Stage s;
    s.player.setAsset(timeline(
        R"({"duration": 1, "tracks": [{"type": "signal", "signals": [{"time": 0, "signal": "Start"}]}]})"));
    s.player.wrapMode = TimelineWrapMode::Loop;
    s.player.play();
    s.playTo(0.5);
    s.player.pause();
    const double held = s.player.time();
    s.world.step(30);
    EXPECT_EQ(s.player.state(), TimelineState::Paused);
    EXPECT_DOUBLE_EQ(s.player.time(), held);
    // play after pause goes on from the held time; a restart would add one more Start signal to
    // the list checked below.
    s.player.play();
    // 0.5 plus 40 frames is about 1.167, which wraps to 0.167, and Start at 0 fires for the second
    // round.
    s.world.step(40); // through the end and around
    EXPECT_TRUE(s.player.isPlaying());
    EXPECT_LT(s.player.time(), 0.5);
    EXPECT_EQ(s.signals, (std::vector<std::string>{"Start", "Start"}));

    s.player.stop();
    s.player.wrapMode = TimelineWrapMode::Hold;
    s.player.play();
    // 90 frames are 1.5 seconds against a duration of 1: in Hold the time stays at the end and the
    // player still counts as playing.
    s.world.step(90);
    EXPECT_TRUE(s.player.isPlaying());
    EXPECT_DOUBLE_EQ(s.player.time(), 1.0);

    s.cutscene.setActive(false); // switching the player off stops it
    EXPECT_EQ(s.player.state(), TimelineState::Stopped);
}

TEST(TimelinePlayer, KitTracksDriveTheirTargetsAndPutThemBackOnStop) {
    Stage s;
    GameObject& lampObj = s.world.create("Lamp");
    TestLamp& lamp = lampObj.addComponent<TestLamp>();
    GameObject& labelObj = s.world.create("Label");
    TestLabel& label = labelObj.addComponent<TestLabel>();
    GameObject& copObj = s.world.create("Cop");
    TestAgent& cop = copObj.addComponent<TestAgent>();
    GameObject& goal = s.world.create("Goal");
    goal.transform().setPosition({7.0f, 0.0f, 3.0f});
    s.player.setAsset(timeline(R"({"tracks": [
        {"type": "light", "name": "Lamp", "clips": [{"start": 0, "duration": 2, "easeIn": 1,
                                                     "color": [1, 0, 0, 1], "intensity": 3, "range": 20}]},
        {"type": "textSwitcher", "name": "Label", "clips": [{"start": 0, "duration": 2, "text": "Ten years later"}]},
        {"type": "navAgent", "name": "Cop", "clips": [{"start": 0.5, "duration": 1, "destination": "Goal"}]},
        {"type": "timeDilation", "clips": [{"start": 0, "duration": 2, "timeScale": 0.5}]}]})"));
    s.player.setGenericBinding("Lamp", &lampObj);
    s.player.setGenericBinding("Label", &labelObj);
    s.player.setGenericBinding("Cop", &copObj);
    s.player.play();
    // The timeDilation clip slows the world while this runs. playTo waits for the player's time
    // and not for a number of frames, so the checks hold at whatever rate it advances.
    s.playTo(0.5);
    // The clip starts at 0 and eases in over 1 second, so the weight equals the time. At 0.5 the
    // intensity is 0.5 * 3 + 0.5 * 1 = 2 and the range 0.5 * 20 + 0.5 * 4 = 12.
    const float w = static_cast<float>(s.player.time()); // the ease-in weight
    EXPECT_NEAR(lamp.intensity, w * 3.0f + (1.0f - w) * 1.0f, 1e-4f);
    EXPECT_NEAR(lamp.range, w * 20.0f + (1.0f - w) * 4.0f, 1e-3f);
    EXPECT_NEAR(lamp.color.r, w, 1e-4f);
    EXPECT_NEAR(lamp.bounceIntensity, w * 1.0f + (1.0f - w) * 0.5f, 1e-4f); // the clip's default bounce
    // Text does not blend: the clip's values apply in full, with size 14 and white taken from the
    // defaults because the JSON names only the text.
    EXPECT_EQ(label.text, "Ten years later");
    EXPECT_EQ(label.fontSize, 14);
    EXPECT_EQ(label.color, Color::white());
    EXPECT_FLOAT_EQ(s.world->time().timeScale, 0.5f);
    ASSERT_EQ(cop.destinations.size(), 1u);
    EXPECT_EQ(cop.destinations[0], Vec3(7.0f, 0.0f, 3.0f));

    s.playTo(1.2);
    EXPECT_EQ(cop.destinations.size(), 1u); // set once when its clip starts
    // At 1.2 the light, text and dilation clips still have until 2 to run, so the old values come
    // back through stop itself and not through a clip's end.
    s.player.stop();
    EXPECT_FLOAT_EQ(lamp.intensity, 1.0f);
    EXPECT_FLOAT_EQ(lamp.range, 4.0f);
    EXPECT_EQ(lamp.color, Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(label.text, "before");
    EXPECT_EQ(label.fontSize, 30);
    EXPECT_FLOAT_EQ(s.world->time().timeScale, 1.0f);

    s.player.play(); // a new start sets the destination again
    s.playTo(0.6);
    EXPECT_EQ(cop.destinations.size(), 2u);
}

TEST(TimelinePlayer, ATimelineThatSwitchesOffItsOwnPlayerStopsCleanly) {
    Stage s;
    s.player.setAsset(timeline(R"({"duration": 2, "tracks": [
        {"type": "activation", "name": "Self", "clips": [{"start": 0, "duration": 1}]}]})"));
    // The clip ends at 1 and 70 frames reach about 1.167, so the player's own object goes off in
    // the middle of the timeline. It must stay off, although it was on before play.
    s.player.setGenericBinding("Self", &s.cutscene);
    s.player.play();
    s.world.step(70);
    EXPECT_FALSE(s.cutscene.activeSelf());
    EXPECT_EQ(s.player.state(), TimelineState::Stopped);
}

TEST(TimelinePlayer, PlayingWithoutATimelineOrADriverSaysSo) {
    Stage s;
    LogCapture log;
    s.player.play();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "no timeline to play"));
    EXPECT_EQ(s.player.state(), TimelineState::Stopped);

    GameObject& actor = s.world.create("Actor");
    s.player.setAsset(timeline(
        R"({"tracks": [{"type": "animation", "name": "Player", "clips": [{"duration": 1, "clip": "Idle"}]}]})"));
    s.player.setGenericBinding("Player", &actor);
    s.player.play();
    s.world.step(3);
    EXPECT_EQ(log.count("no animation driver"), 1u);
}

TEST(TimelinePlayer, RebindingWhilePlayingGivesTheOldObjectBackWhatTheTrackChanged) {
    Stage s;
    TestLamp& a = s.world.create("LampA").addComponent<TestLamp>();
    TestLamp& b = s.world.create("LampB").addComponent<TestLamp>();
    s.player.setAsset(timeline(
        R"({"tracks": [{"type": "light", "name": "Lamp", "clips": [{"duration": 2, "intensity": 3}]}]})"));
    s.player.setGenericBinding("Lamp", &a);
    s.player.setTime(1.0); // while stopped: where play() starts
    // evaluate applies the tracks at the set time without playing. With no ease-in the clip has
    // full weight, so the intensity is 3 and not a mix.
    s.player.evaluate();
    EXPECT_FLOAT_EQ(a.intensity, 3.0f);
    s.player.play();
    EXPECT_DOUBLE_EQ(s.player.time(), 1.0);
    EXPECT_FLOAT_EQ(a.intensity, 3.0f);

    // By the end of the next frame a has its 1 back and b the clip's 3. b's own value must be kept
    // before the first write to it, or stop could not restore it.
    s.player.setGenericBinding("Lamp", &b);
    s.world.step();
    EXPECT_FLOAT_EQ(a.intensity, 1.0f);
    EXPECT_FLOAT_EQ(b.intensity, 3.0f);
    s.player.stop();
    EXPECT_FLOAT_EQ(b.intensity, 1.0f);
}
