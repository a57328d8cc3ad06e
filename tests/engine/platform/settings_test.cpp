// The player's settings file and store, and the window options of the command line. (The
// settings screen, a menu behaviour, is tested with the menus.)
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/platform/player_settings.h"
#include "engine/platform/window_options.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

// The round trip is checked by comparing the whole struct, so a setting dropped by save or load
// only shows up when its value here differs from the default. Give a new setting a non-default
// value in this test.
TEST(PlayerSettingsFile, SavedSettingsLoadBackTheSame) {
    TempDir dir;
    PlayerSettings s;
    s.musicVolume = 0.25f;
    s.soundVolume = 0.5f;
    s.lookSensitivity = 2.0f;
    s.fullscreen = true;
    s.windowWidth = 1600;
    s.windowHeight = 900;
    s.touchControls = TouchControlsMode::Off;
    s.captureMouse = true;
    ASSERT_TRUE(s.save(dir.path()));
    EXPECT_EQ(PlayerSettings::load(dir.path()), s);
}

// Loading without a file has to leave the log empty, unlike the bad files in the tests below,
// which must warn.
TEST(PlayerSettingsFile, AMissingFileGivesTheDefaultsQuietly) {
    TempDir dir;
    LogCapture log;
    EXPECT_EQ(PlayerSettings::load(dir.path()), PlayerSettings());
    EXPECT_TRUE(log.lines().empty());
}

// Each case writes a file holding one problem and compares the whole result, so it also proves
// that the other settings stay at their defaults. A value of the wrong kind falls back to the
// default, while a number out of range moves to the nearest limit: a sound volume of -3 becomes 0.
TEST(PlayerSettingsFile, BadValuesKeepTheirDefaultAndNameTheKey) {
    struct Case {
        const char* text;
        const char* key; // named in the warning; empty when the value is only clamped
        PlayerSettings expected;
    };
    PlayerSettings loud;
    loud.musicVolume = 1.0f;
    PlayerSettings quiet;
    quiet.soundVolume = 0.0f;
    PlayerSettings slow;
    // A sensitivity of 0 is raised to the smallest allowed value and does not fall back to the
    // default.
    slow.lookSensitivity = PlayerSettings::kMinSensitivity;
    const Case cases[] = {
        {R"({"musicVolume": "loud"})", "musicVolume", PlayerSettings()},
        {R"({"musicVolume": 7})", "", loud},
        {R"({"soundVolume": -3})", "", quiet},
        {R"({"lookSensitivity": 0})", "", slow},
        {R"({"fullscreen": "yes"})", "fullscreen", PlayerSettings()},
        {R"({"touchControls": "sometimes"})", "touchControls", PlayerSettings()},
        {R"({"mouseLook": "wiggle"})", "mouseLook", PlayerSettings()},
        {R"({"windowWidth": 1.5})", "windowWidth", PlayerSettings()},
        {R"([1, 2])", "not a JSON object", PlayerSettings()},
        {R"({"musicVolume": )", "not a JSON object", PlayerSettings()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        ASSERT_TRUE(writeFileAtomic(dir.path() + "/settings.json", std::string(c.text)));
        LogCapture log;
        EXPECT_EQ(PlayerSettings::load(dir.path()), c.expected);
        // Cases with an empty key assert nothing about the log, so a clamped value may be logged
        // or not.
        if (*c.key) {
            EXPECT_TRUE(log.contains(LogLevel::Warning, c.key));
            EXPECT_TRUE(log.contains(LogLevel::Warning, "settings.json"));
        }
    }
}

// Two kinds of damage are covered. Text that cannot be parsed loses every setting, so the sound
// volume of 0.2 standing before the fault comes back as 1. Text that parses but holds one wrong
// value loses only that setting. Both kinds must leave a copy of the original beside the settings
// file.
TEST(PlayerSettingsFile, AFileThatCannotCrashTheStartAndIsKeptAsideBeforeTheNextSaveReplacesIt) {
    struct Case {
        std::string text;
        const char* said;
        float soundVolume;
    };
    // The nesting counts the object itself. In the second case it adds 1 to 300 brackets, 301
    // levels and past the limit of 256. The last case has 1 + 1 + 200 = 202 levels, so it parses,
    // only the music volume is refused and 0.2 survives. 1e400 is too large for a double, which
    // fails the whole parse.
    const std::vector<Case> cases = {
        {std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 256 levels", 1.0f},
        {R"({"soundVolume": 0.2, "musicVolume": )" + std::string(300, '[') + std::string(300, ']') + "}",
         "nested deeper than 256 levels", 1.0f},
        {R"({"soundVolume": 0.2, "musicVolume": 1e400})", "number overflow parsing '1e400'", 1.0f},
        {R"({"soundVolume": 0.2, "musicVolume": [)" + std::string(200, '[') + std::string(201, ']') + "}",
         "\"musicVolume\" needs a number, found [[[[", 0.2f},
    };
    for (const Case& c : cases) {
        // The trace is cut to 50 characters because the first text is 200000 brackets long.
        SCOPED_TRACE(c.text.substr(0, 50));
        TempDir dir;
        const std::string path = dir.path() + "/settings.json";
        ASSERT_TRUE(writeFileAtomic(path, c.text));
        LogCapture log;
        const PlayerSettings loaded = PlayerSettings::load(dir.path());
        EXPECT_FLOAT_EQ(loaded.soundVolume, c.soundVolume);
        EXPECT_FLOAT_EQ(loaded.musicVolume, 1.0f);
        EXPECT_TRUE(log.contains(LogLevel::Warning, c.said));
        EXPECT_TRUE(log.contains(LogLevel::Warning, "kept as " + path + ".bad"));
        // The bad value of the last case is 402 characters long, so quoting it in full would break
        // this limit.
        for (const LogLine& l : log.lines())
            EXPECT_LT(l.message.size(), 400u) << "a bad value is quoted cut short";
        // Saving writes a new settings file at the old path. The copy must then still match the
        // original text byte for byte.
        ASSERT_TRUE(loaded.save(dir.path()));
        EXPECT_EQ(readTextFile(path + ".bad").value(), c.text) << "the broken file outlives the next save";
    }
}

TEST(PlayerSettingsFile, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    PlayerSettings first;
    first.musicVolume = 0.3f;
    ASSERT_TRUE(first.save(dir.path()));
    PlayerSettings second;
    second.musicVolume = 0.9f;
    // The fault stays set until it is reset, so the -1 below has to come before any other write.
    // The failed save is checked with EXPECT and not ASSERT, because an ASSERT would leave the
    // test early and skip the reset.
    setWriteFaultAfterBytesForTesting(5);
    LogCapture log;
    EXPECT_FALSE(second.save(dir.path()));
    setWriteFaultAfterBytesForTesting(-1);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "settings.json"));
    EXPECT_FLOAT_EQ(PlayerSettings::load(dir.path()).musicVolume, 0.3f);
}

// Auto shows the controls only after a touch, while On and Off ignore touches when deciding.
TEST(PlayerSettingsStore, TouchControlsShowByModeAndOnceATouchIsSeen) {
    struct Case {
        TouchControlsMode mode;
        bool touched, shown;
    } cases[] = {
        {TouchControlsMode::Auto, false, false},
        {TouchControlsMode::Auto, true, true},
        {TouchControlsMode::On, false, true},
        {TouchControlsMode::Off, true, false},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps a touch seen in one case from counting in the next.
        TestWorld world;
        auto& store = world->subsystem<PlayerSettingsStore>();
        PlayerSettings s = store.values();
        s.touchControls = c.mode;
        store.set(s);
        int told = 0;
        // The listener is added after the mode is set, so it counts only what the touch causes.
        // The touch is announced even in Off mode, where the controls stay hidden.
        store.addListener([&](const PlayerSettings&) { ++told; });
        if (c.touched)
            store.noteTouchSeen();
        EXPECT_EQ(store.touchControlsShown(), c.shown);
        EXPECT_EQ(told, c.touched ? 1 : 0);
    }
}

TEST(PlayerSettingsStore, SettingsAreKeptInTheConfigDirectoryNotInThePreferences) {
    TestWorld world;
    auto& store = world->subsystem<PlayerSettingsStore>();
    PlayerSettings s = store.values();
    s.soundVolume = 0.4f;
    store.set(s);
    EXPECT_EQ(store.filePath(), world->paths().configDir + "/settings.json");
    EXPECT_FLOAT_EQ(PlayerSettings::load(world->paths().configDir).soundVolume, 0.4f);
    EXPECT_FALSE(world->prefs().hasKey("soundVolume"));
    // The store is fetched again after the restart instead of using the old reference, so the
    // value has to come from what was saved.
    world.restart();
    EXPECT_FLOAT_EQ(world->subsystem<PlayerSettingsStore>().values().soundVolume, 0.4f);
}

// The result says whether the option belongs to this parser, not whether it was valid. A missing
// or bad value still returns true and is reported through the error text, while an option such as
// --headless returns false with no error.
TEST(WindowOptionsParsing, ReadsItsOptionsAndRefusesBadValues) {
    struct Case {
        std::vector<std::string> args;
        bool ours;
        std::string error; // part of it
    } cases[] = {
        {{"-f"}, true, ""},
        {{"--windowed"}, true, ""},
        {{"--screenshot", "a.png"}, true, ""},
        {{"--screenshot"}, true, "PNG file"},
        {{"--at", "2.5"}, true, ""},
        {{"--at", "-1"}, true, "seconds"},
        {{"--at", "soon"}, true, "seconds"},
        {{"--at"}, true, "seconds"},
        {{"--headless"}, false, ""},
    };
    for (const Case& c : cases) {
        WindowOptions o;
        std::size_t i = 0;
        std::string error;
        EXPECT_EQ(parseWindowOption(c.args, i, o, error), c.ours) << c.args[0];
        if (c.error.empty())
            EXPECT_TRUE(error.empty()) << error;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    WindowOptions o;
    std::string error;
    const std::vector<std::string> args = {"--screenshot", "shot.png", "--at", "3", "-f"};
    // The parser moves the index past a value it uses, and the loop then steps to the next option:
    // 0 and 1 are the screenshot and its file, 2 and 3 the time, 4 the fullscreen flag. Without
    // that move, the file name would be read as an option.
    for (std::size_t i = 0; i < args.size(); ++i)
        ASSERT_TRUE(parseWindowOption(args, i, o, error));
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_DOUBLE_EQ(o.screenshotAt, 3.0);
    EXPECT_EQ(o.mode, WindowMode::Fullscreen);
}

} // namespace
} // namespace engine::testing
