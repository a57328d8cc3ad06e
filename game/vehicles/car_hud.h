// The car HUD's dashboard, under the HUD's CarControls: the speed of the vehicle the player
// drives in km/h and its gear ("N" at a standstill with no throttle, "R" in reverse, else the
// gear's number). It reads the vehicle VehicleEntry says the player drives and writes its texts
// only when they change; with no vehicle it shows "0" and "N".
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {
class CarController;
class Text;
} // namespace engine

namespace game {

class VehicleEntry;

class CarHud : public engine::Behaviour {
public:
    engine::Ref<engine::Text> Speed;
    engine::Ref<engine::Text> Gear;
    engine::Ref<VehicleEntry> Entry; // the loaded scenes' one when not set

    void update() override;

    // The texts for a vehicle's state (no vehicle: at rest).
    static std::string SpeedText(const engine::CarController* car);
    static std::string GearText(const engine::CarController* car);

private:
    VehicleEntry* entry();
};

} // namespace game
