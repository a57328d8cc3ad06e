#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/ui/controls.h"
#include "game/menus/menus.h"
#include "game/menus/sound.h"
#include "game/services/ads.h"
#include "game/services/analytics.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <optional>

using namespace engine;
using namespace game;
using engine::testing::TestWorld;

namespace {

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
    root.setActive(true);
    return out;
}

} // namespace

TEST(LevelSelectionTest, TheStoredUnlockLevelEnablesButtonsUpToItInclusive) {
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
    Prefs::setInt("UnlockLevel", 0);
    auto screen = makeLevelScreen(w, 3);
    LevelSelection& s = *screen.screen;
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
    Time::setTimeScale(0.0f);
    a.LoadingScreen("NoSuchScene");
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(panel.activeSelf()) << "the panel stays up when the scene does not exist";
}

TEST(VolumeTest, TheSoundSwitchIsStoredAndAppliedWhenAScreenWithTheSwitchOpens) {
    TestWorld w;
    auto makeSwitch = [&] {
        auto& holder = w.create("Switch");
        holder.setActive(false);
        auto& v = holder.addComponent<Volume>();
        v.OnBtn = &w.create("On");
        v.OffBtn = &w.create("Off");
        holder.setActive(true);
        return &v;
    };
    Volume* v = makeSwitch();
    w.step();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f) << "a fresh install has sound on";
    EXPECT_TRUE(v->OnBtn->activeSelf());
    EXPECT_FALSE(v->OffBtn->activeSelf());
    v->VolumeOff();
    EXPECT_EQ(Prefs::getInt("Volume"), 1);
    w.restart();
    Volume* again = makeSwitch();
    w.step();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f) << "muted after a restart";
    EXPECT_FALSE(again->OnBtn->activeSelf());
    EXPECT_TRUE(again->OffBtn->activeSelf());
}

TEST(MusicManagerTest, ASecondScenesManagerDoesNotRestartTheMusicAndPauseResumesAtTheSamePoint) {
    TestWorld w;
    std::string error;
    auto track = loadSoundRecipe("music/menu", error);
    ASSERT_TRUE(track) << error;
    auto makeManager = [&] {
        auto& obj = w.create("Music");
        obj.setActive(false);
        obj.addComponent<AudioSource>();
        auto& m = obj.addComponent<MusicManager>();
        m.BgClips.push_back({"music/menu", track});
        obj.setActive(true);
        return &m;
    };
    MusicManager* first = makeManager();
    w.stepSeconds(1.0f);
    AudioSource* audio = first->Audio.get();
    ASSERT_TRUE(audio && audio->isPlaying());
    const float before = audio->time();
    MusicManager* second = makeManager();
    Ref<MusicManager> secondRef(second);
    w.step();
    EXPECT_FALSE(secondRef) << "a later manager removes itself";
    EXPECT_EQ(MusicManager::instance(), first);
    EXPECT_GE(audio->time(), before) << "the music was not restarted";

    first->StopBgClip();
    const float paused = audio->time();
    w.stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(audio->time(), paused);
    first->PlayCurrentBgClip();
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_NEAR(audio->time(), paused, 1e-3f) << "resumes the same track at the same point";
}

TEST(MainMenuTest, TheMainMenuReportsItselfAndPlayAsksForAnAdvert) {
    TestWorld w;
    auto& menu = w.create("Menu").addComponent<UiAll>();
    w.step();
    EXPECT_TRUE(Analytics::instance().recorded("Main Menu"));
    menu.playBtn();
    EXPECT_EQ(Ads::instance().count(AdKind::Interstitial), 1u);
}
