// The drive fixture scene (content/scenes/DriveFixture) loaded for real: the controller scene
// with the player, the HUD, the camera rig and VehicleEntry; a hatchback parked 6 m to the
// player's left and a riderless motorbike 6 m to his right, both facing +z. Tests play it
// frame by frame, pressing the HUD's drive button as a player does.
#pragma once

#include "engine/core/engine.h"
#include "engine/math/math.h"
#include "game/vehicles/vehicle_entry.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace engine {
class CarController;
class GameObject;
class Text;
} // namespace engine

namespace game {
class GameManager;
class UIManager;
} // namespace game

namespace vehicles_test {

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::testing::TestWorld& w() { return *world; }
    engine::Engine& engine() { return world->engine(); }
    engine::GameObject& at(const std::string& path);

    engine::GameObject& player() { return at("Player"); }
    engine::GameObject& hatchback() { return at("Hatchback"); }
    engine::GameObject& motorbike() { return at("Motorbike"); }
    engine::CarController& car(engine::GameObject& vehicle);
    game::VehicleEntry& entry();
    game::GameManager& gm();
    game::UIManager& ui();

    // Puts the player there at rest and lets the physics see it.
    void standAt(engine::Vec3 position);
    // Beside the hatchback's driver's door, inside its get-in volume.
    void standAtTheHatchback() { standAt({-4.0f, 0.0f, 0.0f}); }
    // Presses the HUD's drive button as a tap does (nothing happens while it cannot be pressed),
    // then lets a frame pass.
    void pressDrive();
    bool driveButtonShown();
    std::string driveLabel();
    // The virtual camera the brain follows, by its object's name.
    std::string liveCamera();
    void throttle(float value);
    // Holds the brake (the key against the motion) until the vehicle the player drives stands,
    // before it would drive off the other way, then lets go.
    void brakeToAStop();

    std::unique_ptr<engine::testing::TestWorld> world;
};

} // namespace vehicles_test
