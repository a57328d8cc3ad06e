// TrafficKillSetup: makes the traffic kit's copies killable. It sits beside the traffic spawner
// (the spawner on its own object when `Spawner` is not set) and, as each copy is spawned, adds
// what the kills need: BikeKill on a motorbike, KillCars on any other vehicle, KillWalkingAI on
// a pedestrian. A copy that already carries its kill (authored on its template) keeps that one.
//
// The kit's vehicle templates are also used without the game, so the kills are added here, on
// the game's side, rather than written into them. The counters are left to the kit's clean-up
// (see traffic_ai.h): nothing here touches them.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "game/vehicles/carkill_particles_scriptable.h"

#include <cstdint>

namespace engine {
class GameObject;
class TrafficSpawner;
} // namespace engine

namespace game {

class TrafficKillSetup : public engine::Behaviour {
public:
    engine::Ref<engine::TrafficSpawner> Spawner;
    engine::AssetRef<CarkillParticlesScriptable> CarDataParticles; // the shot cars' smoke and explosion
    engine::Vec3 BikeSmokeOffset{0.0f, 0.7f, 0.0f}; // above the bike's engine

    void awake() override;
    void onDestroy() override;

    // Adds the kill that fits `copy`, unless it carries one already. What the spawner calls.
    void MakeKillable(engine::GameObject& copy);

private:
    engine::Ref<engine::TrafficSpawner> listening_;
    std::uint64_t listener_ = 0;
};

} // namespace game
