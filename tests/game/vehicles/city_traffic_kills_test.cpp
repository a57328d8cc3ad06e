// The city's own traffic can be killed, as the dealer mode spawns it (activity 7): a shot traffic
// car and a shot motorbike (its rider thrown off first) are removed, a struck pedestrian dies,
// and each lowers its live counter by exactly one, through the kit's clean-up. The spawning is
// switched off while the kills play, so every change of a counter is a removal: the kill's, or
// the spawner's far removal of some other AI, which is counted off separately.
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "engine/loaders/loaders.h"
#include "engine/scene/scene_manager.h"
#include "engine/traffic/ai_cleanup.h"
#include "engine/traffic/traffic_spawner.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"
#include "game/combat/hit_data.h"
#include "game/vehicles/ai_character_control.h"
#include "game/vehicles/kill_cars.h"
#include "game/vehicles/kill_walking_ai.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace engine;

namespace {

// One world serves all the cases, and each case that kills leaves it an AI short. SetUp therefore
// stops the spawning before a case, and TearDown starts it again and gives the streets time to
// refill.
class CityTrafficKills : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerEngineAssetLoaders();
        world_ = new engine::testing::TestWorld(1.0f / 50.0f);
        Prefs::setInt("Activity", 7);
        auto op = SceneManager::of(world_->engine()).loadScene("Karvossa");
        ASSERT_FALSE(op->failed()) << op->error();
        world_->stepSeconds(6.0f);
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override {
        spawner().setSpawnVehicles(false);
        spawner().setSpawnPedestrians(false);
    }
    void TearDown() override {
        spawner().setSpawnVehicles(true);
        spawner().setSpawnPedestrians(true);
        world().stepSeconds(4.0f); // the streets fill up again for the next case
    }

    engine::testing::TestWorld& world() { return *world_; }
    TrafficSpawner& spawner() { return *world()->findObjectOfType<TrafficSpawner>(); }
    TrafficSystem& traffic() { return world()->subsystem<TrafficSystem>(); }

    // Leaves out AIs already waiting to be destroyed, so that a case never picks a victim that is
    // on its way out for another reason.
    std::vector<GameObject*> live(TrafficKind kind) {
        std::vector<GameObject*> out;
        for (AICleanup* ai : traffic().liveAIs())
            if (ai->kind == kind && ai->aiRoot() && !ai->aiRoot()->pendingDestroy())
                out.push_back(ai->aiRoot());
        return out;
    }

    // The AIs of a kind alive now and their count, to tell the kill's removal from others.
    struct Census {
        TrafficKind kind;
        int count = 0;
        // The Ref turns empty once its object is destroyed, and the address beside it still tells
        // which one it was. The address is only compared, never followed.
        std::vector<std::pair<Ref<GameObject>, const GameObject*>> roots; // the address: identity only
    };
    // Unlike live(), this keeps roots that are waiting to be destroyed: their removal after the
    // census must be found by othersGone() too.
    Census census(TrafficKind kind) {
        Census c{kind, traffic().liveCount(kind), {}};
        for (AICleanup* ai : traffic().liveAIs())
            if (ai->kind == kind)
                c.roots.emplace_back(ai->aiRoot(), ai->aiRoot());
        return c;
    }
    // How many of the census's AIs have been removed since, besides `killed`.
    static int othersGone(const Census& c, const GameObject* killed) {
        int n = 0;
        for (const auto& [r, at] : c.roots)
            if (!r && at != killed)
                ++n;
        return n;
    }

    static engine::testing::TestWorld* world_;
};

engine::testing::TestWorld* CityTrafficKills::world_ = nullptr;

} // namespace

TEST_F(CityTrafficKills, EverySpawnedCopyCarriesItsKill) {
    int cars = 0, bikes = 0, people = 0;
    for (GameObject* g : live(TrafficKind::Vehicle)) {
        const bool bike = g->getComponent<Motorbike>() != nullptr;
        auto* kill = g->getComponent<game::KillCars>();
        ASSERT_NE(kill, nullptr) << g->path();
        // Holds both ways: a motorbike must carry a BikeKill, and a car must not.
        EXPECT_EQ(dynamic_cast<game::BikeKill*>(kill) != nullptr, bike) << g->path();
        EXPECT_TRUE(kill->CarDataParticles) << g->path();
        EXPECT_NE(kill->DestroyScriptOnAI.get(), nullptr) << "it finds the kit's clean-up: " << g->path();
        // The lookup by the base type finds a BikeKill as well, so a motorbike carrying a plain
        // KillCars beside its own would show up here as two.
        EXPECT_EQ(g->getComponents<game::KillCars>().size(), 1u) << g->path();
        ++(bike ? bikes : cars);
    }
    for (GameObject* g : live(TrafficKind::Pedestrian)) {
        auto* kill = g->getComponent<game::KillWalkingAI>();
        ASSERT_NE(kill, nullptr) << g->path();
        EXPECT_NE(kill->DestroyScriptOnAI.get(), nullptr) << g->path();
        ++people;
    }
    // These minimums keep the loops above from passing on empty streets.
    EXPECT_GT(cars, 5);
    EXPECT_GT(bikes, 0);
    EXPECT_GT(people, 10);
}

TEST_F(CityTrafficKills, AShotTrafficCarIsRemovedAndCountedOffOnce) {
    GameObject* car = nullptr;
    for (GameObject* g : live(TrafficKind::Vehicle))
        if (!g->getComponent<Motorbike>() && g->getComponent<AIDriver>()) {
            car = g;
            break;
        }
    ASSERT_NE(car, nullptr);
    // Tells when the car is destroyed. After that the plain pointer serves only as an identity for
    // othersGone().
    Ref<GameObject> root = car;
    auto* role = car->getComponent<game::IDamageAbleCar>();
    ASSERT_NE(role, nullptr) << "a gun finds the damage role on the car it hits";
    const Census before = census(TrafficKind::Vehicle);
    // The damage adds up over two hits of 120: the first brings up the smoke, and the second, 240
    // in all, kills.
    role->KillAI(120.0f);
    auto* kill = car->getComponent<game::KillCars>();
    EXPECT_NE(kill->Obj.get(), nullptr) << "smoking past half health";
    role->KillAI(120.0f);
    EXPECT_TRUE(kill->isDead);
    // Long enough for the driver and controller to be taken off, and far short of the 3 s at which
    // the wreck goes.
    world().stepSeconds(0.1f);
    EXPECT_EQ(car->getComponent<AIDriver>(), nullptr) << "no longer driven";
    EXPECT_EQ(car->getComponent<CarController>(), nullptr);
    EXPECT_EQ(traffic().liveVehicles(), before.count - othersGone(before, car)) << "the wreck still counts";
    // If this shot started a second kill, the counter could drop by two, which the exact count at
    // the end would show.
    role->KillAI(500.0f); // shots at the wreck change nothing
    world().stepSeconds(3.0f);
    EXPECT_FALSE(root) << "the wreck goes 3 s after the kill";
    EXPECT_EQ(traffic().liveVehicles(), before.count - 1 - othersGone(before, car));
}

TEST_F(CityTrafficKills, AShotMotorbikeThrowsItsRiderThenIsRemovedAndCountedOffOnce) {
    GameObject* bike = nullptr;
    for (GameObject* g : live(TrafficKind::Vehicle))
        if (auto* m = g->getComponent<Motorbike>(); m && m->hasRider()) {
            bike = g;
            break;
        }
    ASSERT_NE(bike, nullptr) << "the dealer city has a ridden motorbike";
    Ref<GameObject> root = bike;
    // Taken before the shot, as the rider is looked at once he is off the bike.
    Ref<GameObject> rider = bike->getComponent<Motorbike>()->rider;
    auto* role = bike->getComponent<game::IDamageAbleCar>();
    ASSERT_NE(role, nullptr);
    const Census before = census(TrafficKind::Vehicle);
    // More than the 200 that kills the bike below, so the check on isDead shows that the throw
    // uses up the whole hit and none of it carries over to the bike.
    role->KillAI(500.0f);
    world().stepSeconds(0.1f);
    EXPECT_FALSE(bike->getComponent<Motorbike>()->hasRider()) << "the first shot throws the rider";
    EXPECT_TRUE(rider) << "the rider lies there";
    EXPECT_FALSE(bike->getComponent<game::KillCars>()->isDead) << "and the bike is not hurt by it";
    EXPECT_EQ(traffic().liveVehicles(), before.count - othersGone(before, bike)) << "the throw counts nothing";
    role->KillAI(200.0f);
    EXPECT_TRUE(bike->getComponent<game::KillCars>()->isDead);
    // The wait runs from the second shot, which killed the bike, and not from the throw.
    world().stepSeconds(3.1f);
    EXPECT_FALSE(root) << "the bike goes 3 s after its death";
    EXPECT_EQ(traffic().liveVehicles(), before.count - 1 - othersGone(before, bike));
}

TEST_F(CityTrafficKills, AHitPedestrianDiesAndIsCountedOffOnce) {
    GameObject* person = nullptr;
    for (GameObject* g : live(TrafficKind::Pedestrian))
        if (g->getComponent<game::AICharacterControl>()) {
            person = g;
            break;
        }
    ASSERT_NE(person, nullptr);
    Ref<GameObject> root = person;
    auto* kill = person->getComponent<game::KillWalkingAI>();
    const Census before = census(TrafficKind::Pedestrian);
    // A hit with nothing filled in is enough to kill a pedestrian.
    game::HitData hit;
    kill->Damage(hit);
    EXPECT_TRUE(kill->isDead);
    world().stepSeconds(1.0f);
    // This comes 1 s after the first hit, and the last check 3.1 s later, at 4.1 s. Had the second
    // hit restarted the 4 s delay, the person would still be there then.
    kill->Damage(hit); // a second hit on the dying one
    EXPECT_EQ(person->getComponent<game::AICharacterControl>(), nullptr) << "it stops wandering";
    // The dying pedestrian still counts; the counter drops only with the removal.
    EXPECT_EQ(traffic().livePedestrians(), before.count - othersGone(before, person));
    world().stepSeconds(3.1f);
    EXPECT_FALSE(root) << "removed 4 s after the hit";
    EXPECT_EQ(traffic().livePedestrians(), before.count - 1 - othersGone(before, person));
}
