#include "tests/support/framework_fixture.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/traffic/traffic_spawner.h"

#include <optional>

using namespace engine;
using namespace game;
using game::testing::FrameworkTest;

namespace {

struct Tally : Behaviour {
    std::vector<std::string>* calls = nullptr;
    std::string name;
    void Init() { calls->push_back(name); }
};

} // namespace

TEST_F(FrameworkTest, InitListRunsOnceInRegistrationOrderAndLateManagersAreNeverInitialised) {
    std::vector<std::string> calls;
    auto& root = world.create("GameManager");
    root.setActive(false);
    auto& manager = root.addComponent<GameManager>();
    auto& a = world.create("A").addComponent<Tally>();
    auto& b = world.create("B").addComponent<Tally>();
    a.calls = b.calls = &calls;
    a.name = "A";
    b.name = "B";
    root.setActive(true);
    manager.m_InitAllBehavior = manager.m_InitAllBehavior + CallbackList::entry(&b, &Tally::Init);
    manager.m_InitAllBehavior = manager.m_InitAllBehavior + CallbackList::entry(&a, &Tally::Init);
    world.step(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_EQ(Application::sleepTimeout(), -1);

    auto& late = world.create("Late").addComponent<Tally>();
    late.calls = &calls;
    late.name = "Late";
    manager.m_InitAllBehavior = manager.m_InitAllBehavior + CallbackList::entry(&late, &Tally::Init);
    world.step(3);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(FrameworkTest, TheStoredActivityNumberPicksTheFirstMatchingActivity) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        std::vector<int> levelIndices;
        int expectedOn; // index into the entries, -1 for none
    };
    const Case cases[] = {
        {"absent plays activity 0", std::nullopt, {1, 0, 2}, 1},
        {"the stored number", 2, {0, 1, 2}, 2},
        {"duplicates: only the first", 1, {0, 1, 1}, 1},
        {"no match switches nothing on", 5, {0, 1}, -1},
    };
    buildController();
    for (const auto& c : cases) {
        if (c.stored)
            Prefs::setInt("Activity", *c.stored);
        else
            Prefs::deleteKey("Activity");
        auto& manager = buildLevel();
        std::vector<Activity*> acts;
        for (int idx : c.levelIndices)
            acts.push_back(&addActivity(manager, "Act" + std::to_string(acts.size()), idx));
        world.step();
        for (Activity* a : acts)
            EXPECT_FALSE(a->gameObject().activeSelf()) << c.name << ": activities switch themselves off";
        manager.Init();
        for (std::size_t i = 0; i < acts.size(); ++i)
            EXPECT_EQ(acts[i]->gameObject().activeSelf(), static_cast<int>(i) == c.expectedOn) << c.name << " #" << i;
        EXPECT_EQ(manager.currentActivity.get(), c.expectedOn >= 0 ? acts[c.expectedOn] : nullptr) << c.name;
        world->destroy(&manager.gameObject());
        world.step();
    }
}

TEST_F(FrameworkTest, AnActivityPlacesThePlayerLogsItsStartAndFiresOnInitAfterItsDelay) {
    buildController();
    LogCapture log;
    auto& manager = buildLevel();
    auto& a = addActivity(manager, "Heist", 0);
    auto& spot = world.create("Spot");
    spot.transform().setPositionAndRotation({3, 0, 4}, euler(0, 90, 0));
    a.PlayerInitPosition = &spot.transform();
    a.OnInitDelayTimer = 0.5f;
    int fired = 0;
    a.OnInit.addListener([&] { ++fired; });
    world.step();
    manager.Init();
    EXPECT_NEAR(glm::length(player->transform().position() - Vec3(3, 0, 4)), 0.0f, 1e-5f);
    EXPECT_NEAR(angle(player->transform().rotation(), euler(0, 90, 0)), 0.0f, 1e-3f);
    EXPECT_TRUE(log.contains("Heist Activity Start"));
    world.stepSeconds(0.4f);
    EXPECT_EQ(fired, 0);
    world.stepSeconds(0.2f);
    EXPECT_EQ(fired, 1);
}

TEST_F(FrameworkTest, CompletionThroughTheManagerFreezesTimeShowsTheRewardAndLogsCompletedThenSkip) {
    buildController();
    auto& manager = buildLevel();
    auto& a = addActivity(manager, "Heist", 0);
    a.Cash = 250;
    world.step();
    manager.Init();
    LogCapture log;
    manager.CurrentActivityComplete();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(ui->MissionCompletePanel->activeSelf());
    EXPECT_EQ(reward->text, "X250");
    EXPECT_TRUE(ui->isFocus);
    EXPECT_FALSE(input->CanControl);
    std::vector<std::string> views;
    for (const auto& l : log.lines())
        if (l.message.rfind("Heist ", 0) == 0)
            views.push_back(l.message);
    EXPECT_EQ(views, (std::vector<std::string>{"Heist Activity Completed", "Heist Skip"}));
    EXPECT_FALSE(Prefs::hasKey("cash")) << "the reward is shown, not credited";
}

TEST_F(FrameworkTest, WithoutACurrentActivityCompletionAndFailureDoNothing) {
    buildController();
    auto& manager = buildLevel();
    LogCapture log;
    manager.CurrentActivityComplete();
    manager.CurrentActivityFailed();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(ui->MissionCompletePanel->activeSelf());
    EXPECT_FALSE(ui->MissionFailedPanel->activeSelf());
}

TEST_F(FrameworkTest, FailureShowsTheFailedPanelAndSwitchingOffCancelsPendingCalls) {
    buildController();
    auto& manager = buildLevel();
    auto& a = addActivity(manager, "Chase", 0);
    a.OnInitDelayTimer = 1.0f;
    int fired = 0;
    a.OnInit.addListener([&] { ++fired; });
    world.step();
    manager.Init();
    a.gameObject().setActive(false);
    world.stepSeconds(1.5f);
    EXPECT_EQ(fired, 0);
    a.gameObject().setActive(true);
    manager.currentActivity = &a;
    LogCapture log;
    manager.CurrentActivityFailed();
    EXPECT_TRUE(ui->MissionFailedPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(log.contains("Chase Failed"));
}

TEST_F(FrameworkTest, TheUnlockRuleRaisesOnlyWhenPlayingTheLastUnlockedLevel) {
    struct Case {
        int activity, unlocked, expected;
    };
    // {1, 0}: a save from a build where Next passed a skipped level; completing level 1 opens 2.
    const Case cases[] = {{3, 3, 4}, {2, 3, 3}, {0, 0, 1}, {1, 0, 2}, {5, 2, 6}};
    auto& manager = buildLevel();
    for (const auto& c : cases) {
        Prefs::setInt("Activity", c.activity);
        Prefs::setInt("UnlockLevel", c.unlocked);
        manager.NexActivityUnlock();
        EXPECT_EQ(Prefs::getInt("UnlockLevel"), c.expected) << c.activity << "/" << c.unlocked;
    }
}

TEST_F(FrameworkTest, TrafficSwitchesFollowTheActivitySetting) {
    buildController();
    auto& spawner = world.create("Traffic").addComponent<engine::TrafficSpawner>();
    gm->AICreator = &spawner;
    auto& manager = buildLevel();
    auto& a = addActivity(manager, "A", 0);
    world.step();
    const std::pair<AICreator, std::pair<bool, bool>> cases[] = {{AICreator::None, {false, false}},
                                                                  {AICreator::Human, {true, false}},
                                                                  {AICreator::Vehicle, {false, true}},
                                                                  {AICreator::Both, {true, true}}};
    for (const auto& [setting, expected] : cases) {
        a.AiCreator(setting);
        EXPECT_EQ(spawner.spawnPedestrians, expected.first);
        EXPECT_EQ(spawner.spawnVehicles, expected.second);
    }
}
