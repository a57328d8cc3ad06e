// The vehicles the city leaves for the player to take: where the Karvossa scene parks them, they
// rest on their wheels, free for anyone, with room to get out where one gets in.
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/loaders/loaders.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/scene/scene_manager.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/get_in_trigger.h"
#include "engine/vehicle/motorbike.h"
#include "engine/vehicle/vehicle_paint.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace engine;

TEST(ParkedVehicles, EveryVehicleTheCityParksRestsOnItsWheelsFreeToTakeWithRoomToGetOut) {
    registerEngineAssetLoaders();
    engine::testing::TestWorld world;
    LogCapture log;
    auto op = SceneManager::of(world.engine()).loadScene("Karvossa");
    ASSERT_FALSE(op->failed()) << op->error();
    world.stepSeconds(3.0f); // long enough for a car dropped into another to show it
    for (const auto& line : log.lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.message;

    GameObject* parked = world->findByPath("ParkedVehicles");
    ASSERT_NE(parked, nullptr);
    std::set<std::string> looks, colours;
    int count = 0;
    for (CarController* car : parked->getComponentsInChildren<CarController>()) {
        GameObject& v = car->gameObject();
        SCOPED_TRACE(v.path());
        ++count;
        looks.insert(v.name);
        if (const VehiclePaint* paint = v.getComponent<VehiclePaint>())
            colours.insert(std::to_string(paint->color.r) + std::to_string(paint->color.g) +
                           std::to_string(paint->color.b));
        EXPECT_EQ(car->status, VehicleStatus::Parked);
        EXPECT_GT(v.transform().up().y, 0.99f) << "upright";
        EXPECT_EQ(car->wheelsOnGround(), car->wheelBody()->wheelCount());
        const Vec3 vel = car->rigidbody()->velocity(); // upwards: the step's pull of gravity, held by the wheels
        EXPECT_LT(std::hypot(vel.x, vel.z), 0.05f) << "at rest, not pushed out of something";
        // On the ground it was parked on: the holder's landmark level.
        EXPECT_NEAR(v.transform().position().y, v.parent()->transform().position().y, 0.05f);
        if (const Motorbike* bike = v.getComponent<Motorbike>()) {
            EXPECT_FALSE(bike->hasRider()) << "a parked bike's rider stays at home";
        }
        const GameObject* volume = v.findChild(GetInTrigger::kVolumeName);
        ASSERT_NE(volume, nullptr);
        const GetInTrigger* door = volume->getComponent<GetInTrigger>();
        ASSERT_NE(door, nullptr);
        EXPECT_FALSE(door->isOccupied());
        EXPECT_TRUE(door->findExitSpot().has_value()) << "nowhere to get out beside it";
    }
    EXPECT_GE(count, 10);
    for (const char* look : {"Hatchback", "Saloon", "Van", "Taxi", "Motorbike"})
        EXPECT_TRUE(looks.count(look)) << look;
    EXPECT_GE(colours.size(), 6u);
}
