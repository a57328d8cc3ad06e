// Kills of the traffic: a car shot to smoke and to death, no longer driven, removed 3 s later;
// a motorbike whose first shot only throws the rider off (removed 10 s later) and whose later
// shots kill it; a pedestrian killed by any hit, once, and removed 4 s later.
#include "tests/game/vehicles/vehicle_action_fixture.h"

#include "engine/physics/rigidbody.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"
#include "game/combat/hit_data.h"
#include "game/vehicles/kill_cars.h"
#include "game/vehicles/kill_walking_ai.h"

using namespace engine;
using namespace vehicle_action_test;

namespace {

class TrafficKills : public VehicleAction {
protected:
    template <class Kill> Kill& shootable(GameObject& g) {
        g.setActive(false);
        auto& k = g.addComponent<Kill>();
        k.CarDataParticles = particles;
        g.setActive(true);
        world.step();
        return k;
    }
};

} // namespace

TEST_F(TrafficKills, AShotCarSmokesFromHalfHealthDiesAtZeroAndGoesThreeSecondsLater) {
    GameObject& g = car({0, 0, 15});
    g.getComponent<AIDriver>()->driveTo({0, 0, 200});
    auto& k = shootable<game::KillCars>(g);
    EXPECT_NE(k.Controller.get(), nullptr);
    EXPECT_NE(k.Agent.get(), nullptr);
    EXPECT_NE(k.rigid.get(), nullptr);
    CarController* controller = k.Agent.get();
    k.KillAI(99.0f);
    EXPECT_FALSE(k.IsDoneInstiantiate);
    k.KillAI(1.0f);
    ASSERT_NE(k.Obj.get(), nullptr);
    EXPECT_EQ(k.Obj->parent(), &g) << "the smoke rides on the car";
    k.KillAI(100.0f);
    EXPECT_TRUE(k.isDead);
    EXPECT_EQ(controller->getStatus(), VehicleStatus::EmptyEngineRunning);
    Ref<GameObject> root = &g;
    world.step();
    EXPECT_EQ(g.getComponent<AIDriver>(), nullptr);
    EXPECT_EQ(g.getComponent<CarController>(), nullptr);
    EXPECT_EQ(effects("CarSmoke"), 0);
    EXPECT_EQ(effects("CarExplosion"), 1);
    k.KillAI(100.0f); // a shot at the wreck
    run(2.8f);
    EXPECT_TRUE(root) << "the wreck stays for 3 s";
    run(0.3f);
    EXPECT_FALSE(root) << "then the AI's root goes";
}

TEST_F(TrafficKills, TheFirstShotAtARiddenBikeOnlyThrowsTheRiderOff) {
    GameObject& g = car({0, 0, 15}, "motorbike");
    auto& k = shootable<game::BikeKill>(g);
    ASSERT_NE(k.bikeComponents.get(), nullptr);
    Ref<GameObject> rider = k.bikeComponents->rider;
    ASSERT_TRUE(rider);
    k.KillAI(500.0f);
    EXPECT_FALSE(k.bikeComponents->hasRider());
    EXPECT_EQ(rider->parent(), nullptr) << "thrown off";
    EXPECT_NE(rider->getComponentInChildren<Rigidbody>(), nullptr);
    EXPECT_EQ(k.Health, 200.0f) << "the throw does no damage";
    EXPECT_FALSE(k.isDead);
    EXPECT_EQ(k.Agent->getStatus(), VehicleStatus::EmptyEngineRunning);

    Ref<GameObject> bike = &g;
    k.Offset = {0, 1, 0};
    k.KillAI(120.0f);
    ASSERT_NE(k.Obj.get(), nullptr);
    EXPECT_NEAR(k.Obj->transform().position().y, g.transform().position().y + 1.0f, 0.05f);
    k.KillAI(80.0f);
    EXPECT_TRUE(k.isDead);
    run(3.1f);
    EXPECT_FALSE(bike) << "the bike goes 3 s after its death";
    EXPECT_TRUE(rider) << "the rider lies there longer";
    run(7.0f);
    EXPECT_FALSE(rider) << "and is removed 10 s after the throw";
}

TEST_F(TrafficKills, APedestrianDiesAtAnyHitOnceAndIsRemovedFourSecondsLater) {
    GameObject& p = world.create("Pedestrian");
    auto& k = p.addComponent<game::KillWalkingAI>();
    world.step();
    Ref<GameObject> ped = &p;
    game::HitData nothing;
    k.Damage(nothing);
    EXPECT_TRUE(k.isDead) << "even a hit of no damage";
    run(2.0f);
    k.Damage(nothing);
    run(1.9f);
    EXPECT_TRUE(ped);
    run(0.2f);
    EXPECT_FALSE(ped) << "4 s after the first hit, not after the second";
}
