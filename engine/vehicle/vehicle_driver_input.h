// The player's controls of a vehicle: named input axes and a button (keyboard, gamepad or the
// on-screen controls the touch kit maps to the same names) read each frame into the car's
// throttle, steering and handbrake, and a key that rights a flipped car. Every vehicle template
// carries one, switched off: the game switches it on when the player gets in and off when the
// player gets out. It acts only while the car's status is PlayerDriving. The car smooths
// digital inputs itself, so raw axes are read. Switched off, it clears the car's inputs.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {

class CarController;

class VehicleDriverInput final : public Behaviour {
public:
    Ref<CarController> car; // the object's own when not set
    std::string throttleAxis = "Vertical";
    std::string steerAxis = "Horizontal";
    std::string handbrakeButton = "Jump";
    std::string rightingKey = "R"; // a key name; empty for none

    void awake() override;
    void update() override;
    void onDisable() override;
};

} // namespace engine
