/*
 * Runs the menu screens against stored preferences and checks what they enable, store, report and
 * load. The tests set preferences before building the screen, because a screen reads them as it
 * wakes, then press its buttons through the public methods and look at Prefs, Analytics, Ads or
 * the components themselves. Table-driven tests build a new TestWorld for each case, so that every
 * case starts from its own stored values. The last test loads the real splash scene and measures
 * the mixer's output.
 */
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/controls.h"
#include "game/menus/level_selection.h"
#include "game/menus/loading.h"
#include "game/menus/mode_selection.h"
#include "game/menus/ui_all.h"
#include "game/services/ads.h"
#include "game/services/analytics.h"
#include "game/sound/music_manager.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace engine;
using namespace game;
using engine::testing::TestWorld;

namespace {

// Plain pointers into objects the TestWorld owns, so a LevelScreen must not outlive the world it
// was made in.
struct LevelScreen {
    LevelSelection* screen;
    std::vector<Button*> buttons;
};

// A level screen with n buttons, built switched off so that it wakes like a loaded screen.
LevelScreen makeLevelScreen(TestWorld& w, int n) {
    auto& root = w.create("Levels");
    root.setActive(false);
    auto& screen = root.addComponent<LevelSelection>();
    LevelScreen out{&screen, {}};
    for (int i = 0; i < n; ++i) {
        auto& b = w.create("Level" + std::to_string(i), &root).addComponent<Button>();
        screen.levelButttons.push_back(&b);
        out.buttons.push_back(&b);
    }
    screen.leftArrow = &w.create("Left", &root).addComponent<Button>();
    screen.rightArrow = &w.create("Right", &root).addComponent<Button>();
    screen.SelectBtn = &w.create("Select", &root).addComponent<Button>();
    // Has to come last: waking is when the screen reads the stored level and sets its buttons, so
    // the button list, both arrows and the select button must be in place. The tests rely on this
    // and check the buttons without stepping the world.
    root.setActive(true);
    return out;
}

} // namespace

TEST(LevelSelectionTest, TheStoredUnlockLevelEnablesButtonsUpToItInclusive) {
    // The stored value is the index of the last open level, so 3 enables buttons 0 to 3, four in
    // all. Nothing stored and 0 both leave one button on, and 12 runs past the seven buttons and
    // simply enables them all.
    const std::pair<std::optional<int>, int> cases[] = {{std::nullopt, 1}, {3, 4}, {0, 1}, {12, 7}};
    for (const auto& [stored, expectedOn] : cases) {
        TestWorld w;
        if (stored)
            Prefs::setInt("UnlockLevel", *stored);
        auto screen = makeLevelScreen(w, 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(screen.buttons[i]->interactable, i < expectedOn) << "stored " << stored.value_or(-1) << " #" << i;
        EXPECT_TRUE(Analytics::instance().recorded("Level Selection"));
    }
}

TEST(LevelSelectionTest, UnlockNextLevelRaisesTheStoredValueButNeverAboveFive) {
    // With nothing stored the first unlock gives 2, 4 goes up to 5, and 5 stays. A 9 is already
    // above the limit and is left as it is, not cut down to 5.
    const std::pair<std::optional<int>, int> cases[] = {{std::nullopt, 2}, {4, 5}, {5, 5}, {9, 9}};
    for (const auto& [stored, expected] : cases) {
        TestWorld w;
        if (stored)
            Prefs::setInt("UnlockLevel", *stored);
        auto screen = makeLevelScreen(w, 7);
        screen.screen->UnlockNextLevel();
        EXPECT_EQ(Prefs::getInt("UnlockLevel"), expected) << stored.value_or(-1);
    }
}

TEST(LevelSelectionTest, TheOneAtATimeBrowserShowsOneButtonAndLocksSelectOnALockedLevel) {
    TestWorld w;
    // With 0 stored only the first of the three buttons is unlocked, which gives the browser a
    // locked level to stop on.
    Prefs::setInt("UnlockLevel", 0);
    auto screen = makeLevelScreen(w, 3);
    LevelSelection& s = *screen.screen;
    // Set by hand so that one step left lands on 0, the lower end. The steps right then pass the
    // locked level 1 and reach 2, the upper end, and at either end the arrow pointing outwards is
    // switched off.
    s.startLevel = 1;
    s.LeftArrow();
    EXPECT_EQ(s.startLevel, 0);
    EXPECT_FALSE(s.leftArrow->interactable);
    EXPECT_TRUE(screen.buttons[0]->gameObject().activeSelf());
    EXPECT_FALSE(screen.buttons[1]->gameObject().activeSelf());
    EXPECT_TRUE(s.SelectBtn->interactable) << "level 0 is unlocked";
    s.RightArrow();
    EXPECT_FALSE(s.SelectBtn->interactable) << "a locked level can be seen but not played";
    EXPECT_TRUE(s.leftArrow->interactable);
    s.RightArrow();
    EXPECT_EQ(s.startLevel, 2);
    EXPECT_FALSE(s.rightArrow->interactable) << "onto the last button";
}

TEST(ModeSelectionTest, TheDealerButtonStoresSevenEvenBeforeTheStoryGotThere) {
    TestWorld w;
    auto& m = w.create("Mode").addComponent<ModeSelection>();
    // Must exist before the button is pressed, since it is there to catch the message logged by
    // that call.
    LogCapture log;
    m.DrugDealer();
    EXPECT_EQ(Prefs::getInt("Activity"), 7);
    EXPECT_TRUE(log.contains("no loading screen")) << "without a loading screen nothing is loaded, and it says so";
}

TEST(LoadingScreenTest, TheFirstLoadingScreenServesAndALoadSetsTheTimeScaleBackToOne) {
    TestWorld w;
    auto& a = w.create("A").addComponent<Loading>();
    w.create("B").addComponent<Loading>();
    EXPECT_EQ(Loading::Instance(), &a);
    auto& panel = w.create("Panel");
    panel.setActive(false);
    a.loading = &panel;
    // Stands for a game left paused. A load that kept the scale at 0 would bring up the next scene
    // frozen.
    Time::setTimeScale(0.0f);
    // The scene name does not exist on purpose: nothing is loaded, but the time scale and the
    // panel are still set.
    a.LoadingScreen("NoSuchScene");
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(panel.activeSelf()) << "the panel stays up when the scene does not exist";
}

TEST(MainMenuTest, TheMainMenuReportsItselfAndPlayAsksForAnAdvert) {
    TestWorld w;
    auto& menu = w.create("Menu").addComponent<UiAll>();
    // The menu gets one frame to start before its report is looked for.
    w.step();
    EXPECT_TRUE(Analytics::instance().recorded("Main Menu"));
    menu.playBtn();
    EXPECT_EQ(Ads::instance().count(AdKind::Interstitial), 1u);
}

TEST(SplashTest, AMutedPlayerHearsNothingFromTheFirstFrameOfTheSplashScreen) {
    // The muted case runs first and the other stores nothing, so the second run also relies on a
    // new TestWorld not keeping the Volume of the one before.
    for (const bool muted : {true, false}) {
        TestWorld w;
        if (muted)
            Prefs::setInt("Volume", 1);
        auto op = SceneManager::of(w.engine()).loadScene("Splash");
        ASSERT_FALSE(op->failed()) << op->error();
        float loudest = 0.0f;
        for (int frame = 0; frame < 30; ++frame) {
            w.step();
            // Keeps the highest peak over all 30 frames, so a single audible frame at the start is
            // enough to fail the muted case.
            loudest = std::max(loudest, w->subsystem<AudioMixer>().lastPeak());
        }
        ASSERT_NE(MusicManager::instance(), nullptr);
        // Without this the muted case would also pass if no music had been started at all.
        ASSERT_TRUE(MusicManager::instance()->Audio && MusicManager::instance()->Audio->isPlaying());
        if (muted)
            EXPECT_EQ(loudest, 0.0f) << "the music plays, but silently";
        else
            EXPECT_GT(loudest, 0.0f);
    }
}
