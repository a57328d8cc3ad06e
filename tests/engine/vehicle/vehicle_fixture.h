// A flat yard to drive on: ground, the vehicle templates placed by name, and small helpers that
// drive a car the way a player's keys would.
#pragma once

#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "tests/support/test_world.h"

#include <functional>
#include <string>

namespace engine {
class CarController;
class AIDriver;
class GetInTrigger;
class Motorbike;
} // namespace engine

namespace vehicle_test {

struct Yard {
    engine::testing::TestWorld world;
    engine::GameObject* ground = nullptr;

    Yard();
    // A copy of content/templates/vehicles/NAME at the position, turned by yaw degrees.
    engine::GameObject* spawn(const std::string& name, engine::Vec3 at = engine::Vec3(0.0f),
                              float yaw = 0.0f);
    // A static box (a wall, a kerb) on the Default layer.
    engine::GameObject& box(const std::string& name, engine::Vec3 center, engine::Vec3 size,
                            float yaw = 0.0f);
    // Steps fixed steps until done() or the seconds have passed; the seconds it took, or -1.
    float runUntil(float seconds, const std::function<bool()>& done);
};

engine::CarController& controller(engine::GameObject& car);

} // namespace vehicle_test
