/*
 * Subscribes to a traffic spawner in awake and fits each spawned copy with the kill component for
 * its kind. MakeKillable does the choosing and leaves alone a copy that already has one. The
 * subscription is dropped in onDestroy, because the listener holds a plain pointer to this
 * component.
 */
#include "game/vehicles/traffic_kill_setup.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/traffic/ai_cleanup.h"
#include "engine/traffic/traffic_spawner.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"
#include "game/vehicles/kill_cars.h"
#include "game/vehicles/kill_walking_ai.h"

namespace game {

using namespace engine;

void TrafficKillSetup::awake() {
    TrafficSpawner* spawner = Spawner ? Spawner.get() : gameObject().getComponent<TrafficSpawner>();
    if (!spawner) {
        Log::error("TrafficKillSetup on '" + gameObject().path() +
                   "': no TrafficSpawner set or on its object; the traffic cannot be killed");
        return;
    }
    if (!CarDataParticles)
        Log::warning("TrafficKillSetup on '" + gameObject().path() +
                     "': no CarDataParticles; shot traffic dies without smoke or explosion");
    // Remembers the spawner actually subscribed to, so onDestroy removes the listener from that
    // one even if `Spawner` has been changed since.
    listening_ = spawner;
    listener_ = spawner->spawned.addListener([this](Ref<GameObject> copy) {
        if (GameObject* g = copy.get())
            MakeKillable(*g);
    });
}

void TrafficKillSetup::onDestroy() {
    if (TrafficSpawner* spawner = listening_.get())
        spawner->spawned.removeListener(listener_);
    listening_ = nullptr;
}

void TrafficKillSetup::MakeKillable(GameObject& copy) {
    // The spawner's clean-up tells the kind; a copy without one is a vehicle when it is a car.
    const AICleanup* cleanup = copy.getComponent<AICleanup>();
    // Without a clean-up, a copy that has no CarController counts as a pedestrian.
    const bool pedestrian =
        cleanup ? cleanup->kind == TrafficKind::Pedestrian : copy.getComponent<CarController>() == nullptr;
    if (pedestrian) {
        if (!copy.getComponent<KillWalkingAI>())
            copy.addComponent<KillWalkingAI>();
        return;
    }
    // Returning here also keeps the authored kill's own particles and offset.
    if (copy.getComponent<KillCars>())
        return;
    // A BikeKill is handled as a KillCars from here on, so both kinds get the particles through
    // the same line.
    KillCars& kill = copy.getComponent<Motorbike>() ? copy.addComponent<BikeKill>() : copy.addComponent<KillCars>();
    kill.CarDataParticles = CarDataParticles;
    if (copy.getComponent<Motorbike>())
        kill.Offset = BikeSmokeOffset;
}

KARVOSSA_REFLECT(TrafficKillSetup) {
    reflect::Class<TrafficKillSetup>("TrafficKillSetup")
        .base<Behaviour>()
        .field("Spawner", &TrafficKillSetup::Spawner)
        .field("CarDataParticles", &TrafficKillSetup::CarDataParticles)
        .field("BikeSmokeOffset", &TrafficKillSetup::BikeSmokeOffset);
}

} // namespace game
