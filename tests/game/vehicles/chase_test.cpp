// The chase controller: the swap to the chase car and back, at most two cars after the player,
// the kills counted to completion 3 s after the third, the judgement at the end point, and a
// real chased car's explosion counted through its event. Also the scene preparation pieces.
#include "tests/game/vehicles/vehicle_action_fixture.h"

#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/controls.h"
#include "game/vehicles/car_chase.h"
#include "game/vehicles/follow_car_blast.h"
#include "game/vehicles/scene_preparation.h"

#include <vector>

using namespace engine;
using namespace vehicle_action_test;

namespace {

// Builds a chase out of plain objects, so most tests can report kills by calling OnDestroyCheck
// directly instead of blowing up cars. enemies and completions are shared by all chases of one
// test.
class Chase : public VehicleAction {
protected:
    // Makes `cars` inactive cars under a holder, lists them all as counted and the first `chasing`
    // of them as already after the player. It adds to enemies without clearing it, so a test that
    // calls it again must clear the list first or its indexes point at the older cars.
    game::CarChase& chase(int cars, int chasing) {
        GameObject& g = world.create("CarChase");
        auto& c = g.addComponent<game::CarChase>();
        GameObject& holder = world.create("Cars");
        for (int i = 0; i < cars; ++i) {
            GameObject& e = world.create("Enemy" + std::to_string(i + 1), &holder);
            e.setActive(false);
            enemies.push_back(&e);
            c.TotalFollowCars.emplace_back(&e);
            if (i < chasing)
                c.CurrentlyFollowCars.emplace_back(&e);
        }
        c.OnTaskEnd.addListener([this] { ++completions; });
        return c;
    }
    std::vector<GameObject*> enemies;
    int completions = 0;
};

} // namespace

TEST_F(Chase, AnOfferedCarJoinsOnlyWhileFewerThanTwoChase) {
    game::CarChase& c = chase(3, 1);
    c.CheckIfSpawnOrNot(enemies[1]);
    EXPECT_TRUE(enemies[1]->activeSelf());
    EXPECT_EQ(c.chasingCount(), 2);
    c.CheckIfSpawnOrNot(enemies[2]);
    EXPECT_FALSE(enemies[2]->activeSelf()) << "two already chase";
    EXPECT_EQ(c.chasingCount(), 2);
    // Frees one of the two places. Offering the car that still chases must not fill the free one,
    // or the third car would be turned away.
    c.OnDestroyCheck(enemies[0]);
    c.CheckIfSpawnOrNot(enemies[1]);
    EXPECT_EQ(c.chasingCount(), 1) << "a car already chasing takes one place";
    c.CheckIfSpawnOrNot(enemies[2]);
    EXPECT_EQ(c.chasingCount(), 2);
}

TEST_F(Chase, KillsOneAndTwoNeverCompleteAndTheThirdCompletesThreeSecondsLater) {
    game::CarChase& c = chase(2, 2);
    c.OnDestroyCheck(enemies[0]);
    c.OnDestroyCheck(enemies[1]);
    EXPECT_TRUE(c.TotalFollowCars.empty());
    // Longer than the 3 s delay of a completion, so one wrongly started by the second kill would
    // show.
    run(4.0f);
    EXPECT_EQ(completions, 0) << "two kills never complete, even with no counted car left";
    GameObject& stranger = world.create("NeverListed");
    c.OnDestroyCheck(&stranger);
    EXPECT_EQ(c.totalDestroyCars, 3) << "a car in neither list still counts";
    // 2.9 s and then 3.1 s after the third kill: the two checks close in on the delay from both
    // sides.
    run(2.9f);
    EXPECT_EQ(completions, 0);
    run(0.2f);
    EXPECT_EQ(completions, 1);
    // A fourth kill and a judgement at the end point both come after completion, and the wait
    // outlasts another delay.
    c.OnDestroyCheck(&stranger);
    c.CheckTask();
    run(3.5f);
    EXPECT_EQ(completions, 1) << "a chase completes once";
    EXPECT_EQ(failures, 0);
}

// What counts is how many still chase, not how many were killed: {1, 1} leaves nobody and
// completes, {2, 1} leaves one and fails.
TEST_F(Chase, AtTheEndPointACarStillChasingFailsAndNoneCompletesAtOnce) {
    struct Case {
        int chasing, kills;
        bool completes;
    } cases[] = {{1, 0, false}, {0, 0, true}, {2, 1, false}, {1, 1, true}};
    for (const Case& k : cases) {
        // The earlier chases stay in the world, so the shared list and counters are emptied to
        // make the indexes and results belong to this case.
        enemies.clear();
        completions = failures = 0;
        game::CarChase& c = chase(3, k.chasing);
        for (int i = 0; i < k.kills; ++i)
            c.OnDestroyCheck(enemies[i]);
        c.CheckTask();
        EXPECT_EQ(completions, k.completes ? 1 : 0) << k.chasing << " chasing, " << k.kills << " kills";
        EXPECT_EQ(failures, k.completes ? 0 : 1) << k.chasing << " chasing, " << k.kills << " kills";
        EXPECT_TRUE(c.isJudged());
        // A failed case may leave the time scale changed and the panel open; both are put back
        // before the next one.
        Time::setTimeScale(1.0f);
        ui->MissionFailedPanel->setActive(false);
    }
}

TEST_F(Chase, StartingSwapsThePlayerForTheCarAndCompletingSwapsBack) {
    game::CarChase& c = chase(3, 1);
    GameObject& start = world.create("ChaseStart");
    // Made a child so that the later check for no parent shows the car being released from its
    // start object.
    GameObject& playerCar = world.create("ChaseCar", &start);
    playerCar.setActive(false);
    c.Player = &playerCar;
    GameObject& gunObj = world.create("GunMachine");
    GameObject& cam = world.create("CarCamera");
    GameObject& blood = world.create("BloodImg");
    GameObject& carUI = world.create("CarLevelUI");
    // Switched off beforehand, as is the heat gauge below, so that finding them on proves
    // StartGame did it.
    for (GameObject* g : {&gunObj, &cam, &blood})
        g->setActive(false);
    c.GunMachine = &gunObj;
    c.CarCamera = &cam;
    c.BloodImg = &blood;
    c.CarLevelUI = &carUI;
    heatGauge->gameObject().setActive(false);
    int started = 0;
    c.OnStart.addListener([&] { ++started; });

    c.StartGame();
    EXPECT_TRUE(playerCar.activeSelf());
    EXPECT_EQ(playerCar.parent(), nullptr);
    // The first car is the only one listed as chasing; the second is merely counted and has to
    // stay off.
    EXPECT_TRUE(enemies[0]->activeSelf());
    EXPECT_EQ(enemies[0]->parent(), nullptr);
    EXPECT_FALSE(enemies[1]->activeSelf());
    EXPECT_FALSE(ui->Controls[0]->activeSelf());
    EXPECT_FALSE(ui->Controls[1]->activeSelf());
    EXPECT_TRUE(ui->Controls[2]->activeSelf());
    EXPECT_TRUE(heatGauge->gameObject().activeSelf());
    // The car's own UI is moved under the third set of controls, the one shown while driving.
    EXPECT_EQ(carUI.parent(), ui->Controls[2].get());
    EXPECT_FALSE(player->gameObject().activeSelf()) << "the player on foot is hidden";
    for (GameObject* g : {&gunObj, &cam, &blood})
        EXPECT_TRUE(g->activeSelf()) << g->name;
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Input::system().context(), "InCar") << "the mounted gun on the fire input";

    // Called directly, so the swap back is checked without the three kills and the delay.
    c.CompleteLevel();
    EXPECT_EQ(Input::system().context(), "OnFoot");
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(ui->Controls[2]->activeSelf());
    EXPECT_TRUE(player->gameObject().activeSelf());
    c.TurnOffAllAI();
    EXPECT_FALSE(enemies[0]->activeSelf());
}

// Uses real cars, so the count runs the whole way: KillAI raises OnDied, whose listener calls
// OnDestroyCheck, which takes the car off the lists.
TEST_F(Chase, AChasedCarsExplosionIsCountedOnceThroughItsEvent) {
    game::CarChase& c = chase(0, 0);
    std::vector<game::FollowCarBlast*> cars;
    for (int i = 0; i < 3; ++i) {
        GameObject& g = car(Vec3(8.0f * i, 0, 30));
        auto& blast = g.addComponent<game::FollowCarBlast>();
        blast.CarDataParticles = particles;
        // The listener holds a Ref to its car, taken by value, because the loop's own reference is
        // gone when the event is raised.
        blast.OnDied.addListener([&c, obj = Ref<GameObject>(&g)] { c.OnDestroyCheck(obj.get()); });
        c.TotalFollowCars.emplace_back(&g);
        cars.push_back(&blast);
    }
    c.CurrentlyFollowCars = {c.TotalFollowCars[0], c.TotalFollowCars[1]};
    world.step();
    // 200 - 3 * 60 leaves 20 and the fourth hit takes it to -40. Were the fifth counted too, the
    // total would be 6 instead of 3.
    for (auto* blast : cars)
        for (int i = 0; i < 5; ++i)
            blast->KillAI(60.0f); // the fourth kills, the fifth lands on a wreck
    EXPECT_EQ(c.totalDestroyCars, 3);
    EXPECT_TRUE(c.TotalFollowCars.empty());
    EXPECT_EQ(c.chasingCount(), 0);
    run(3.2f);
    EXPECT_EQ(completions, 1);
}

TEST_F(Chase, TheScenePreparationSwitchesTheCityOnAndRemovesTheWorkCamera) {
    GameObject& env = world.create("Env");
    env.setActive(false);
    GameObject& holder = world.create("Activator");
    // Both holders stay inactive until their components are set up, so Env is assigned before the
    // activator wakes.
    holder.setActive(false);
    holder.addComponent<game::CityActivator>().Env = &env;
    GameObject& camObj = world.create("WorkCamera");
    camObj.setActive(false);
    camObj.addComponent<game::DestroyCamera>();
    // Taken while the camera still exists; after the step it is the one way left to ask whether it
    // was destroyed.
    Ref<GameObject> camRef = &camObj;
    holder.setActive(true);
    camObj.setActive(true);
    world.step();
    EXPECT_TRUE(env.activeSelf());
    EXPECT_FALSE(camRef);
}
