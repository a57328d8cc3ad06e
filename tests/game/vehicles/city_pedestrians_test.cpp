// The city with its traffic, as the dealer mode plays it (activity 7, both switches on): people
// keep to the pavements, parks and the plaza and cross the roads at the crossings; an activity's
// AiCreator setting Vehicle stops new people and keeps those out, while the cars keep coming.
#include "engine/city/city_builder.h"
#include "engine/city/city_layout.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/transform.h"
#include "engine/loaders/loaders.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/traffic/ai_cleanup.h"
#include "engine/traffic/traffic_spawner.h"
#include "engine/traffic/traffic_system.h"
#include "game/framework/activity_manager.h"
#include "game/vehicles/ai_character_control.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using namespace engine;

namespace {

// The cases share one world, loaded once for the suite, so whatever a case does to the spawner is
// still in force for the next one.
class CityPedestrians : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerEngineAssetLoaders();
        world_ = new engine::testing::TestWorld(1.0f / 50.0f);
        // Set before the scene loads, so that the load already finds activity 7.
        Prefs::setInt("Activity", 7);
        auto op = SceneManager::of(world_->engine()).loadScene("Karvossa");
        ASSERT_FALSE(op->failed()) << op->error();
        world_->stepSeconds(2.0f);
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    engine::testing::TestWorld& world() { return *world_; }
    TrafficSpawner& spawner() { return *world()->findObjectOfType<TrafficSpawner>(); }
    TrafficSystem& traffic() { return world()->subsystem<TrafficSystem>(); }
    // Built afresh on each call, because people are spawned and removed while the world steps; the
    // pointers are good only until the next step.
    std::vector<GameObject*> people() {
        std::vector<GameObject*> out;
        for (AICleanup* ai : traffic().liveAIs())
            if (ai->kind == TrafficKind::Pedestrian && ai->aiRoot())
                out.push_back(ai->aiRoot());
        return out;
    }

    static engine::testing::TestWorld* world_;
};

engine::testing::TestWorld* CityPedestrians::world_ = nullptr;

} // namespace

TEST_F(CityPedestrians, KeepToTheWalkingAreasAndCrossRoadsAtTheCrossings) {
    ASSERT_TRUE(spawner().spawnPedestrians && spawner().spawnVehicles) << "the dealer mode runs with both on";
    const CityLayout* city = CityBuilder::current(world().engine());
    ASSERT_NE(city, nullptr);
    const int walking = pedestrianAreaMask();
    int looks = 0, offTheWalks = 0, onRoadLanes = 0, walked = 0;
    std::map<const GameObject*, Vec3> first;
    // 120 rounds of half a second make 60 s of city time, with each person out looked at once a
    // round.
    for (int i = 0; i < 120; ++i) {
        world().stepSeconds(0.5f);
        for (GameObject* p : people()) {
            if (!p->getComponent<game::AICharacterControl>())
                continue; // struck by a car: a ragdoll now
            const Vec3 at = p->transform().position();
            // The first look at a person only notes the place. After that each look more than 5 m
            // from it adds one, so this counts looks and not people: someone who stays 6 m away
            // for ten looks adds ten.
            if (!first.count(p))
                first[p] = at;
            else if (glm::distance(first[p], at) > 5.0f)
                ++walked;
            ++looks;
            // Sampled over all areas and not just the walking ones, so that a person standing on a
            // roadway is found there and counted as off the walks, the same as one with no mesh
            // within 0.6 m.
            const auto near = Navigation::samplePosition(at, 0.6f, kNavAllAreas);
            if (!near || !(near->mask & walking))
                ++offTheWalks;
            else if (near->area == static_cast<int>(CityArea::Crossing))
                ++onRoadLanes;
        }
    }
    ASSERT_GT(looks, 1000);
    // Whole-number division: 2550 looks allow 25 off the walks.
    EXPECT_LE(offTheWalks, looks / 100) << "of " << looks << " looks";
    EXPECT_GT(onRoadLanes, 0) << "some cross a road, at a crossing";
    EXPECT_GT(walked, looks / 4) << "and they walk";
}

TEST_F(CityPedestrians, AnActivityWithVehiclesOnlyStopsNewPeopleAndKeepsThoseOut) {
    world().stepSeconds(10.0f);
    const int before = spawner().livePedestrians();
    // The bound of half at the end says little about a handful of people, so a real crowd is
    // needed first.
    ASSERT_GT(before, 20);
    game::ActivityManager::Instance()->currentActivity->AiCreator(game::AICreator::Vehicle);
    EXPECT_FALSE(spawner().spawnPedestrians);
    EXPECT_TRUE(spawner().spawnVehicles);
    // Those out at the switch, by address; anyone seen later who is not in the set was spawned
    // after it.
    std::set<const GameObject*> out;
    for (GameObject* p : people())
        out.insert(p);
    // The lowest count over the 20 s, so that a dip which fills up again is still caught.
    int fewest = before;
    for (int i = 0; i < 40; ++i) {
        world().stepSeconds(0.5f);
        for (GameObject* p : people())
            EXPECT_TRUE(out.count(p)) << "nobody new";
        fewest = std::min(fewest, spawner().livePedestrians());
    }
    EXPECT_GT(fewest, before / 2) << "those out stay (but for the far ones removed)";
    EXPECT_EQ(spawner().liveVehicles(), spawner().vehicleLimit) << "the cars keep coming";
    // Puts people back on, since the world is shared with the other case.
    game::ActivityManager::Instance()->currentActivity->AiCreator(game::AICreator::Both);
}
