/*
 * Formats the driven vehicle's speed and gear as text and puts the results on two labels each
 * frame, with null standing for no vehicle all the way through.
 */
#include "game/vehicles/car_hud.h"

#include "engine/core/engine.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/car_controller.h"
#include "game/vehicles/vehicle_entry.h"

#include <cmath>

namespace game {

using namespace engine;

std::string CarHud::SpeedText(const CarController* car) {
    // The sign is dropped and the value rounded to the nearest whole number, so -12.6 km/h shows
    // "13".
    const float kmh = car ? std::abs(car->speedKmh()) : 0.0f;
    return std::to_string(static_cast<int>(std::lround(kmh)));
}

std::string CarHud::GearText(const CarController* car) {
    if (!car)
        return "N";
    // A car braked to a stop has its gearbox in reverse already; it reads as reverse only once
    // it pulls backwards.
    if (std::abs(car->speed()) < 0.3f && car->throttle() <= 0.0f)
        return "N";
    // The standstill test comes first, so a negative gear at 0.1 with no throttle still gives "N".
    if (car->gear() < 0)
        return "R";
    return std::to_string(car->gear());
}

VehicleEntry* CarHud::entry() {
    // The search repeats on each call until an entry is found, then the stored reference serves.
    if (!Entry)
        Entry = Engine::current().findObjectOfType<VehicleEntry>();
    return Entry.get();
}

void CarHud::update() {
    VehicleEntry* e = entry();
    const CarController* car = e ? e->vehicle() : nullptr;
    if (Text* t = Speed.get(); t && t->text != SpeedText(car))
        t->text = SpeedText(car);
    if (Text* t = Gear.get(); t && t->text != GearText(car))
        t->text = GearText(car);
}

KARVOSSA_REFLECT(CarHud) {
    reflect::Class<CarHud>("CarHud")
        .base<Behaviour>()
        .field("Speed", &CarHud::Speed)
        .field("Gear", &CarHud::Gear)
        .field("Entry", &CarHud::Entry);
}

} // namespace game
