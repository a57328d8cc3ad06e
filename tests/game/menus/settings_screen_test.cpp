// The settings screen: its sliders and buttons edit the player's settings, applied at once and
// written when the screen closes.
#include "engine/core/game_object.h"
#include "engine/platform/player_settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/menus/settings_screen.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

// Builds a settings screen from real sliders, buttons and labels on a canvas, opened over known
// stored settings. Tests then compare three places: the widgets, the live store and the file on
// disk.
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
        // Music and sensitivity are moved away from their default of 1, so that a test can tell a
        // stored value from a default one. Sound keeps its default and must show 1.
        s.musicVolume = 0.2f;
        s.lookSensitivity = 1.5f;
        // Stored before the screen is switched on, because opening is what copies the values into
        // the widgets. This also writes them to disk, which is why the file already holds 0.2 when
        // a test starts.
        world->subsystem<PlayerSettingsStore>().set(s);

        GameObject& screenObj = world.create("Settings", canvas);
        // Kept off while its fields are filled in, so that it does not open with widgets missing.
        screenObj.setActive(false);
        screen = &screenObj.addComponent<game::SettingsScreen>();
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
    // Reads the file again on each call instead of asking the store, which is how the tests tell a
    // setting that is applied from one that is also written.
    PlayerSettings onDisk() { return PlayerSettings::load(world->paths().configDir); }

    TestWorld world;
    GameObject* canvas = nullptr;
    Slider *music = nullptr, *sound = nullptr, *sensitivity = nullptr;
    Button *fullscreen = nullptr, *touch = nullptr;
    Text *fullscreenLabel = nullptr, *touchLabel = nullptr;
    game::SettingsScreen* screen = nullptr;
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
    // One notification for each slider moved: the store hears of a change at once, with no need to
    // close the screen.
    EXPECT_EQ(applied, 2);
    // Still the value from SetUp, although the store already holds 0.7. Slider changes reach the
    // disk only when the screen is switched off below.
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
    // Unlike a slider, a button writes its change at once: the screen is still open here.
    EXPECT_TRUE(onDisk().fullscreen);
    EXPECT_EQ(fullscreenLabel->text, "Fullscreen: On");
    // The cycle starts from Auto, so three presses go through On and Off and end where they began.
    const char* labels[] = {"Touch controls: On", "Touch controls: Off", "Touch controls: Auto"};
    for (const char* expected : labels) {
        touch->press();
        EXPECT_EQ(touchLabel->text, expected);
    }
    EXPECT_EQ(onDisk().touchControls, TouchControlsMode::Auto);
}

TEST_F(Screen, ResetBringsBackTheDefaultsButKeepsTheWindowSize) {
    // Starts from a copy of the current values, so that only the window width changes and the 0.2
    // and 1.5 from SetUp are still there to be reset.
    PlayerSettings s = store().values();
    s.windowWidth = 1600;
    store().set(s);
    screen->ResetToDefaults();
    // The widgets have to follow the reset as well as the store: music goes from 0.2 to 1 and
    // sensitivity from 1.5 to 1, while the width stays at 1600.
    EXPECT_FLOAT_EQ(music->value(), 1.0f);
    EXPECT_FLOAT_EQ(sensitivity->value(), 1.0f);
    EXPECT_EQ(store().values().windowWidth, 1600);
}

} // namespace
} // namespace engine::testing
