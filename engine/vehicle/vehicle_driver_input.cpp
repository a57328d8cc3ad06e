/*
 * Passes the player's input to a car controller. awake() finds the car and checks the righting
 * key's name, update() forwards the controls while the player drives, and onDisable() lets go of
 * them.
 */
#include "engine/vehicle/vehicle_driver_input.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/reflect/reflect.h"
#include "engine/vehicle/car_controller.h"

namespace engine {

void VehicleDriverInput::awake() {
    if (!car)
        car = gameObject().getComponent<CarController>();
    // A bad name is reported once here; update() parses the key again each frame, so a name
    // changed later still takes effect.
    if (!rightingKey.empty() && !parseKey(rightingKey))
        Log::warning("VehicleDriverInput on " + gameObject().path() + ": rightingKey \"" + rightingKey +
                     "\" is not a key; righting by key is off");
}

void VehicleDriverInput::update() {
    CarController* c = car.get();
    if (!c || c->status != VehicleStatus::PlayerDriving)
        return;
    // hasButton() is asked first, so a name with no button behind it counts as a released
    // handbrake.
    const bool handbrake = !handbrakeButton.empty() && Input::system().hasButton(handbrakeButton) &&
                           Input::getButton(handbrakeButton);
    c->setInputs(Input::getAxisRaw(throttleAxis), Input::getAxisRaw(steerAxis), handbrake);
    if (const auto key = rightingKey.empty() ? std::nullopt : parseKey(rightingKey);
        key && Input::getKeyDown(*key) && c->isFlipped())
        c->rightNow();
}

void VehicleDriverInput::onDisable() {
    // With any other status the inputs are left alone, as update() does not set them then.
    if (CarController* c = car.get(); c && c->status == VehicleStatus::PlayerDriving)
        c->clearInputs();
}

KARVOSSA_REFLECT(VehicleDriverInput) {
    reflect::Class<VehicleDriverInput>("VehicleDriverInput")
        .base<Behaviour>()
        .field("car", &VehicleDriverInput::car)
        .field("throttleAxis", &VehicleDriverInput::throttleAxis)
        .field("steerAxis", &VehicleDriverInput::steerAxis)
        .field("handbrakeButton", &VehicleDriverInput::handbrakeButton)
        .field("rightingKey", &VehicleDriverInput::rightingKey);
}

} // namespace engine
