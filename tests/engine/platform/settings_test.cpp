// The player's settings file and the settings screen's behaviour, and the window options of
// the command line.
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/player_settings.h"
#include "engine/platform/settings_screen.h"
#include "engine/platform/window_options.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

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
    ASSERT_TRUE(s.save(dir.path()));
    EXPECT_EQ(PlayerSettings::load(dir.path()), s);
}

TEST(PlayerSettingsFile, AMissingFileGivesTheDefaultsQuietly) {
    TempDir dir;
    LogCapture log;
    EXPECT_EQ(PlayerSettings::load(dir.path()), PlayerSettings());
    EXPECT_TRUE(log.lines().empty());
}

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
    slow.lookSensitivity = PlayerSettings::kMinSensitivity;
    const Case cases[] = {
        {R"({"musicVolume": "loud"})", "musicVolume", PlayerSettings()},
        {R"({"musicVolume": 7})", "", loud},
        {R"({"soundVolume": -3})", "", quiet},
        {R"({"lookSensitivity": 0})", "", slow},
        {R"({"fullscreen": "yes"})", "fullscreen", PlayerSettings()},
        {R"({"touchControls": "sometimes"})", "touchControls", PlayerSettings()},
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
        if (*c.key) {
            EXPECT_TRUE(log.contains(LogLevel::Warning, c.key));
            EXPECT_TRUE(log.contains(LogLevel::Warning, "settings.json"));
        }
    }
}

TEST(PlayerSettingsFile, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    PlayerSettings first;
    first.musicVolume = 0.3f;
    ASSERT_TRUE(first.save(dir.path()));
    PlayerSettings second;
    second.musicVolume = 0.9f;
    setWriteFaultAfterBytesForTesting(5);
    LogCapture log;
    EXPECT_FALSE(second.save(dir.path()));
    setWriteFaultAfterBytesForTesting(-1);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "settings.json"));
    EXPECT_FLOAT_EQ(PlayerSettings::load(dir.path()).musicVolume, 0.3f);
}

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
        TestWorld world;
        auto& store = world->subsystem<PlayerSettingsStore>();
        PlayerSettings s = store.values();
        s.touchControls = c.mode;
        store.set(s);
        int told = 0;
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
    world.restart();
    EXPECT_FLOAT_EQ(world->subsystem<PlayerSettingsStore>().values().soundVolume, 0.4f);
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = &world.create("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
        auto slider = [&](const char* name) {
            GameObject& g = world.create(name, canvas);
            g.addComponent<RectTransform>().setSizeDelta({300.0f, 30.0f});
            return &g.addComponent<Slider>();
        };
        music = slider("Music");
        sound = slider("Sound");
        sensitivity = slider("Sensitivity");
        GameObject& fs = world.create("Fullscreen", canvas);
        fs.addComponent<RectTransform>();
        fullscreen = &fs.addComponent<Button>();
        fullscreenLabel = &fs.addComponent<Text>();
        GameObject& tc = world.create("Touch", canvas);
        tc.addComponent<RectTransform>();
        touch = &tc.addComponent<Button>();
        touchLabel = &tc.addComponent<Text>();

        PlayerSettings s;
        s.musicVolume = 0.2f;
        s.lookSensitivity = 1.5f;
        world->subsystem<PlayerSettingsStore>().set(s);

        GameObject& screenObj = world.create("Settings", canvas);
        screenObj.setActive(false);
        screen = &screenObj.addComponent<SettingsScreen>();
        screen->musicSlider = music;
        screen->soundSlider = sound;
        screen->sensitivitySlider = sensitivity;
        screen->fullscreenButton = fullscreen;
        screen->fullscreenLabel = fullscreenLabel;
        screen->touchControlsButton = touch;
        screen->touchControlsLabel = touchLabel;
        screenObj.setActive(true);
    }
    PlayerSettingsStore& store() { return world->subsystem<PlayerSettingsStore>(); }
    PlayerSettings onDisk() { return PlayerSettings::load(world->paths().configDir); }

    TestWorld world;
    GameObject* canvas = nullptr;
    Slider *music = nullptr, *sound = nullptr, *sensitivity = nullptr;
    Button *fullscreen = nullptr, *touch = nullptr;
    Text *fullscreenLabel = nullptr, *touchLabel = nullptr;
    SettingsScreen* screen = nullptr;
};

TEST_F(Screen, OpeningShowsTheStoredValues) {
    EXPECT_FLOAT_EQ(music->value(), 0.2f);
    EXPECT_FLOAT_EQ(sound->value(), 1.0f);
    EXPECT_FLOAT_EQ(sensitivity->value(), 1.5f);
    EXPECT_FLOAT_EQ(sensitivity->maxValue(), PlayerSettings::kMaxSensitivity);
    EXPECT_EQ(fullscreenLabel->text, "Fullscreen: Off");
    EXPECT_EQ(touchLabel->text, "Touch controls: Auto");
}

TEST_F(Screen, SlidersApplyAtOnceAndAreWrittenWhenTheScreenCloses) {
    int applied = 0;
    store().addListener([&](const PlayerSettings&) { ++applied; });
    music->setValue(0.7f);
    sound->setValue(0.1f);
    EXPECT_FLOAT_EQ(store().values().musicVolume, 0.7f);
    EXPECT_EQ(applied, 2);
    EXPECT_FLOAT_EQ(onDisk().musicVolume, 0.2f);
    screen->gameObject().setActive(false);
    EXPECT_FLOAT_EQ(onDisk().musicVolume, 0.7f);
    EXPECT_FLOAT_EQ(onDisk().soundVolume, 0.1f);
    // A closed screen no longer listens to its sliders.
    music->setValue(0.4f);
    EXPECT_FLOAT_EQ(store().values().musicVolume, 0.7f);
}

TEST_F(Screen, ButtonsToggleFullscreenAndCycleTheTouchControls) {
    fullscreen->press();
    EXPECT_TRUE(store().values().fullscreen);
    EXPECT_TRUE(onDisk().fullscreen);
    EXPECT_EQ(fullscreenLabel->text, "Fullscreen: On");
    const char* labels[] = {"Touch controls: On", "Touch controls: Off", "Touch controls: Auto"};
    for (const char* expected : labels) {
        touch->press();
        EXPECT_EQ(touchLabel->text, expected);
    }
    EXPECT_EQ(onDisk().touchControls, TouchControlsMode::Auto);
}

TEST_F(Screen, ResetBringsBackTheDefaultsButKeepsTheWindowSize) {
    PlayerSettings s = store().values();
    s.windowWidth = 1600;
    store().set(s);
    screen->ResetToDefaults();
    EXPECT_FLOAT_EQ(music->value(), 1.0f);
    EXPECT_FLOAT_EQ(sensitivity->value(), 1.0f);
    EXPECT_EQ(store().values().windowWidth, 1600);
}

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
    for (std::size_t i = 0; i < args.size(); ++i)
        ASSERT_TRUE(parseWindowOption(args, i, o, error));
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_DOUBLE_EQ(o.screenshotAt, 3.0);
    EXPECT_EQ(o.mode, WindowMode::Fullscreen);
}

} // namespace
} // namespace engine::testing
