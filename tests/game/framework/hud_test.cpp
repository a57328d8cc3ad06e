#include "tests/support/framework_fixture.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"

using namespace engine;
using namespace game;
using game::testing::FrameworkTest;

TEST(LoadingBar, ProgressIsScaledSoThatNinetyPercentIsFull) {
    const std::tuple<float, float, const char*> cases[] = {
        {0.0f, 0.0f, "0%"}, {0.45f, 0.5f, "50%"}, {0.9f, 1.0f, "100%"}, {1.0f, 1.0f, "100%"}, {0.3f, 0.33333f, "33%"}};
    for (const auto& [progress, bar, label] : cases) {
        EXPECT_NEAR(loadingBarValue(progress), bar, 1e-4f) << progress;
        EXPECT_EQ(loadingBarLabel(loadingBarValue(progress)), label) << progress;
    }
}

TEST_F(FrameworkTest, TheHudInitialisesThroughTheGameManagerAndFadesTheControlsInOverOneSecond) {
    buildController();
    EXPECT_FALSE(ui->ActionButton->gameObject().activeSelf()) << "Init hides the action button";
    EXPECT_LT(controls->alpha, 0.1f);
    world.stepSeconds(0.5f);
    EXPECT_NEAR(controls->alpha, 0.5f, 0.05f);
    world.stepSeconds(0.6f);
    EXPECT_FLOAT_EQ(controls->alpha, 1.0f);
}

TEST_F(FrameworkTest, FocusOnAndOffRestoresInputAndTheFadeBackTakesOneSecond) {
    buildController();
    world.stepSeconds(1.1f);
    ui->Focus(true);
    EXPECT_FALSE(input->CanControl);
    EXPECT_FALSE(controls->interactable);
    world.stepSeconds(1.1f);
    EXPECT_FLOAT_EQ(controls->alpha, 0.0f);
    ui->Focus(false);
    EXPECT_TRUE(input->CanControl);
    EXPECT_TRUE(controls->interactable);
    world.stepSeconds(0.5f);
    EXPECT_NEAR(controls->alpha, 0.5f, 0.05f);
    world.stepSeconds(0.6f);
    EXPECT_FLOAT_EQ(controls->alpha, 1.0f);
    // Frozen time holds the fade.
    ui->Focus(true);
    Time::setTimeScale(0.0f);
    world.stepSeconds(1.0f);
    EXPECT_FLOAT_EQ(controls->alpha, 1.0f);
}

TEST_F(FrameworkTest, NextRestartAndRandomStoreTheActivityToPlay) {
    buildSceneTable();
    Prefs::setInt("Activity", 6);
    buildController();
    EXPECT_EQ(ui->CurrentActivity, 6);
    ui->Next();
    EXPECT_EQ(Prefs::getInt("Activity"), 7) << "from 6 Next leads to the dealer mode";

    for (int i = 0; i < 20; ++i) {
        Prefs::setInt("Activity", 7);
        LogCapture log;
        ui->Next();
        const int n = Prefs::getInt("Activity");
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 5);
        EXPECT_TRUE(log.contains("Random"));
    }

    Prefs::setInt("Activity", 2);
    ui->Restart();
    EXPECT_EQ(Prefs::getInt("Activity"), 6) << "Restart replays the number read when the HUD started";
}

TEST_F(FrameworkTest, ALookupOutsideTheSceneTableIsASetUpErrorAndLoadsNothing) {
    auto& table = world.create("SceneTable").addComponent<SceneDataHandler>();
    table.scenesData = {{"Level0"}};
    Prefs::setInt("Activity", 3);
    buildController();
    LogCapture log;
    ui->Restart();
    EXPECT_TRUE(log.contains(LogLevel::Error, "no scene for activity 3"));
    EXPECT_FALSE(ui->Loading->activeSelf());
}

TEST_F(FrameworkTest, PauseFreezesTimeAndResumeLetsItRun) {
    buildController();
    ui->gamePause();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(ui->PausePanel->activeSelf());
    EXPECT_FALSE(ui->isFocus) << "pause does not put the HUD in focus";
    ui->resumeGame();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(ui->PausePanel->activeSelf());
}

TEST_F(FrameworkTest, SceneTableCopiesFromLaterScenesRemoveThemselves) {
    auto& first = world.create("Table").addComponent<SceneDataHandler>();
    world.step();
    auto& second = world.create("Table").addComponent<SceneDataHandler>();
    Ref<SceneDataHandler> secondRef(&second);
    world.step();
    EXPECT_EQ(SceneDataHandler::Instance(), &first);
    EXPECT_FALSE(secondRef);
    EXPECT_TRUE(first.gameObject().scene()->isPersistent());
}

TEST_F(FrameworkTest, FadeOutOnLoadCoversTheScreenForOneSecondThenClearsOverOne) {
    auto& panel = world.create("Fader");
    auto& group = panel.addComponent<FadeGroup>();
    auto& holder = world.create("Fading");
    holder.setActive(false);
    auto& fading = holder.addComponent<Fading>();
    fading.Fader = &group;
    fading.FadeOutOnLoad = true;
    int ended = 0;
    fading.OnFadeEnd.addListener([&] { ++ended; });
    buildController({&holder}); // the game manager initialises the fader
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_TRUE(group.blocksRaycasts);
    world.stepSeconds(0.9f);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    world.stepSeconds(0.6f);
    EXPECT_NEAR(group.alpha, 0.5f, 0.06f);
    EXPECT_TRUE(group.blocksRaycasts);
    world.stepSeconds(0.6f);
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(group.blocksRaycasts);
    EXPECT_EQ(ended, 1);

    fading.DoFading(FadingMode::FadeIn, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    world.stepSeconds(0.55f);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_EQ(ended, 2);
}

TEST_F(FrameworkTest, AMissionEndingUnderTheLevelStartFadeStillRevealsItsPanelAndLetsTouchesThrough) {
    auto& panel = world.create("Fader");
    auto& group = panel.addComponent<FadeGroup>();
    auto& holder = world.create("Fading");
    holder.setActive(false);
    auto& fading = holder.addComponent<Fading>();
    fading.Fader = &group;
    fading.FadeOutOnLoad = true;
    int ended = 0;
    fading.OnFadeEnd.addListener([&] { ++ended; });
    buildController({&holder});
    world.stepSeconds(0.5f);
    ui->MissionComplete(40); // freezes time behind the complete panel
    ASSERT_EQ(Time::timeScale(), 0.0f);
    world.stepSeconds(0.4f);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f) << "the fade keeps its hold";
    world.stepSeconds(0.6f);
    EXPECT_NEAR(group.alpha, 0.5f, 0.06f);
    world.stepSeconds(0.6f);
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(group.blocksRaycasts) << "the panel's buttons take touches";
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the game stays frozen behind the panel";
}
