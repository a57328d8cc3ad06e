/*
 * Checks how timeline JSON becomes a TimelineAsset and what is reported when it does not. Most
 * tests pass inline JSON through parse, which gives parseTimeline a fixed path, and then look at
 * the typed clip data, the blend times or the error, whose text names the path and then the field.
 * Problems that do not stop loading go to the log, so a LogCapture has to be open before the
 * parse. The last two tests load by name with a TestWorld alive, first names that must fail and
 * then the timelines in the content folder.
 */
#include "engine/core/log.h"
#include "engine/timeline/timeline_loader.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;
using engine::testing::TestWorld;

namespace {

std::shared_ptr<TimelineAsset> parse(const std::string& json, std::string& error) {
    return parseTimeline(json, "test", "timelines/test.json", error);
}

// std::get throws when the clip holds another type, so a call also proves that the track type in
// the JSON chose the right clip data. Only the first clip of the track is looked at.
template <class T> const T& dataOf(const TimelineAsset& a, std::size_t track) {
    return std::get<T>(a.tracks.at(track).clips.at(0).data);
}

} // namespace

TEST(TimelineLoader, KitClipsTakeTheirDefaults) {
    std::string error;
    auto a = parse(R"({"tracks": [
        {"type": "light", "clips": [{"duration": 1}]},
        {"type": "navAgent", "clips": [{"duration": 1, "destination": "Points/Door"}]},
        {"type": "screenFader", "clips": [{"duration": 1}]},
        {"type": "materialEmission", "clips": [{"duration": 1}]},
        {"type": "textSwitcher", "clips": [{"duration": 1}]},
        {"type": "timeDilation", "clips": [{"duration": 1}]}]})",
                   error);
    ASSERT_TRUE(a) << error;

    const auto& light = dataOf<LightControlClipData>(*a, 0);
    EXPECT_EQ(light.color, Color(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(light.intensity, 1.0f);
    EXPECT_FLOAT_EQ(light.bounceIntensity, 1.0f);
    EXPECT_FLOAT_EQ(light.range, 10.0f);
    EXPECT_EQ(dataOf<NavAgentClipData>(*a, 1).destination, "Points/Door");
    EXPECT_EQ(dataOf<ScreenFaderClipData>(*a, 2).color, Color(0, 0, 0, 1));
    EXPECT_TRUE(dataOf<MaterialEmissionClipData>(*a, 3).materialIndicesMustMatch);
    const auto& text = dataOf<TextSwitcherClipData>(*a, 4);
    EXPECT_EQ(text.color, Color(1, 1, 1, 1));
    EXPECT_EQ(text.fontSize, 14);
    EXPECT_FLOAT_EQ(dataOf<TimeDilationClipData>(*a, 5).timeScale, 1.0f);

    // A track without a name takes its type as its stream name; the duration is the content's.
    EXPECT_EQ(a->tracks[0].name, "light");
    EXPECT_EQ(a->tracks[1].kind, TimelineTrackKind::NavAgentControl);
    // The JSON gives no duration, so it comes from the clips: start defaults to 0 and the length
    // is 1, which ends the content at 1.
    EXPECT_DOUBLE_EQ(a->duration, 1.0);
}

TEST(TimelineLoader, OverlappingClipsBlendAcrossTheOverlapAndTheOrderIsByTime) {
    std::string error;
    auto a = parse(R"({"tracks": [{"type": "animation", "clips": [
        {"start": 1.5, "duration": 1.5, "clip": "B"}, {"start": 0, "duration": 2, "clip": "A", "easeIn": 0.2}]}]})",
                   error);
    ASSERT_TRUE(a) << error;
    // B comes first in the JSON but starts at 1.5, so it must land behind A. A runs 0 to 2 and B
    // 1.5 to 3; the shared 0.5 seconds become A's blend-out and B's blend-in.
    const auto& clips = a->tracks[0].clips;
    EXPECT_EQ(std::get<AnimationClipData>(clips[0].data).clip, "A");
    EXPECT_DOUBLE_EQ(clips[0].blendIn, 0.2);
    EXPECT_DOUBLE_EQ(clips[0].blendOut, 0.5);
    EXPECT_DOUBLE_EQ(clips[1].blendIn, 0.5);
    // 0.1 is half of the 0.2 ease-in, hence 0.5. At 1.75, in the middle of the overlap, the two
    // weights must add up to 1, and 3.5 lies past B's end at 3.
    EXPECT_NEAR(clips[0].weightAt(0.1), 0.5f, 1e-6f);
    EXPECT_NEAR(clips[0].weightAt(1.75) + clips[1].weightAt(1.75), 1.0f, 1e-6f);
    EXPECT_EQ(clips[1].weightAt(3.5), 0.0f);
}

TEST(TimelineLoader, BrokenTimelinesAreRefusedNamingTheFileAndTheField) {
    struct Case {
        const char* json;
        const char* field;
    };
    // Text that is not complete JSON has no field to blame, so (file) takes its place. The colon
    // added in the search below ends the field, so an error about tracks[0].clips[0].duration
    // cannot pass for one about tracks[0].clips.
    const Case cases[] = {
        {"{\"tracks\": [", "(file)"},
        {R"({"duration": 3})", "tracks"},
        {R"({"duration": -1, "tracks": []})", "duration"},
        {R"({"tracks": [{"name": "x"}]})", "tracks[0].type"},
        {R"({"tracks": [{"type": "puppet"}]})", "tracks[0].type"},
        {R"({"tracks": [{"type": "activation"}]})", "tracks[0].clips"},
        {R"({"tracks": [{"type": "activation", "clips": [{"start": 1}]}]})", "tracks[0].clips[0].duration"},
        {R"({"tracks": [{"type": "activation", "clips": [{"start": -1, "duration": 1}]}]})",
         "tracks[0].clips[0].start"},
        {R"({"tracks": [{"type": "activation", "clips": [{"duration": 0}]}]})",
         "tracks[0].clips[0].duration"},
        {R"({"tracks": [{"type": "activation", "postPlayback": "keep", "clips": []}]})",
         "tracks[0].postPlayback"},
        {R"({"tracks": [{"type": "animation", "clips": [{"duration": 1}]}]})", "tracks[0].clips[0].clip"},
        {R"({"tracks": [{"type": "camera", "clips": [{"duration": 1, "camera": 3}]}]})",
         "tracks[0].clips[0].camera"},
        {R"({"tracks": [{"type": "light", "clips": [{"duration": 1, "color": [1, 0]}]}]})",
         "tracks[0].clips[0].color"},
        {R"({"tracks": [{"type": "textSwitcher", "clips": [{"duration": 1, "fontSize": 1.5}]}]})",
         "tracks[0].clips[0].fontSize"},
        {R"({"tracks": [{"type": "timeDilation", "clips": [{"duration": 1, "timeScale": -2}]}]})",
         "tracks[0].clips[0].timeScale"},
        {R"({"tracks": [{"type": "navAgent", "clips": [{"duration": 1}]}]})",
         "tracks[0].clips[0].destination"},
        {R"({"tracks": [{"type": "signal", "signals": [{"time": 1}]}]})", "tracks[0].signals[0].signal"},
        {R"({"tracks": [{"type": "transform", "keys": [{"time": 0, "position": [0, 0]}]}]})",
         "tracks[0].keys[0].position"},
        {R"({"tracks": [{"type": "transform", "space": "screen", "keys": []}]})", "tracks[0].space"},
        {R"({"tracks": [{"type": "activation", "muted": "yes", "clips": []}]})", "tracks[0].muted"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.json, error)) << c.json;
        EXPECT_NE(error.find("timelines/test.json: " + std::string(c.field) + ":"), std::string::npos)
            << c.json << " gave: " << error;
    }
}

TEST(TimelineLoader, TyposAndClipsPastTheEndAreWarnedAbout) {
    LogCapture log;
    std::string error;
    // The misspelt start is ignored, so the clip runs 0 to 2 against a stated duration of 1. Both
    // give a warning, and the stated duration stands.
    auto a = parse(
        R"({"duration": 1, "tracks": [{"type": "activation", "clips": [{"duration": 2, "strat": 1}]}]})",
        error);
    ASSERT_TRUE(a) << error;
    EXPECT_TRUE(
        log.contains(LogLevel::Warning, "timelines/test.json: tracks[0].clips[0].strat: unknown field"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "timelines/test.json: duration: content runs to 2"));
    EXPECT_DOUBLE_EQ(a->duration, 1.0);
}

TEST(TimelineLoader, LoadingByNameStaysInsideTheTimelinesFolder) {
    TestWorld w;
    // Parent steps, an absolute path, an empty segment and a leading dot are turned down for the
    // name itself, with a different message from the one for a missing file.
    for (const char* name : {"../settings", "/etc/passwd", "a//b", "cut/../../x", ".hidden", ""}) {
        std::string error;
        EXPECT_FALSE(loadTimeline(name, error)) << name;
        EXPECT_NE(error.find("not a safe content name"), std::string::npos) << name;
    }
    std::string error;
    EXPECT_FALSE(loadTimeline("no_such_cutscene", error));
    EXPECT_NE(error.find("timelines/no_such_cutscene.json: cannot be read"), std::string::npos) << error;
}

TEST(TimelineLoader, EveryCutSceneOfTheGameLoadsCleanly) {
    TestWorld w;
    const std::filesystem::path dir = std::filesystem::path(w->paths().contentDir) / "timelines";
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty walk, not an exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".json")
            continue;
        // cut/intro.json under the folder becomes cut/intro: the extension goes, and
        // generic_string gives forward slashes on every platform.
        const std::string name =
            std::filesystem::relative(entry.path(), dir).replace_extension().generic_string();
        LogCapture log;
        std::string error;
        auto timeline = loadTimeline(name, error);
        ASSERT_TRUE(timeline) << error;
        EXPECT_GT(timeline->duration, 0.0) << name;
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(log.lines().empty()) << name << ": " << log.lines().front().message;
    }
}
