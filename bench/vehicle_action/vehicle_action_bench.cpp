// Costs of a car chase: the player's chase car with its turret and three gang cars driving after
// it on open ground (the real templates), the gang's gunners firing.
// Goal: what the chase adds to a frame of the city (the turret's target search every frame and
// 10 machine-gun rays a second, the three cars' chase driving) <= 0.1 ms.
// The figures: one target search of the turret (a sphere overlap of 90 m and the cone test);
// one machine-gun shot (the ray, the damage to a gang car, the effects); and a whole 60 Hz frame
// of the chase with fire held (a shot every sixth frame, the three cars driving and replanning).
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/loaders/loaders.h"
#include "engine/physics/collider.h"
#include "engine/scene/instantiate.h"
#include "game/combat/car_ai_shooting.h"
#include "game/vehicles/car_gun.h"
#include "game/vehicles/car_health.h"
#include "game/vehicles/chase_driver.h"
#include "game/vehicles/follow_car_blast.h"
#include "game/vehicles/machine_gun.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

using namespace engine;

namespace {

struct Chase {
    std::unique_ptr<Engine> engine;
    GameObject* car = nullptr;
    game::CarGun* gun = nullptr;
    game::MachineGun* machineGun = nullptr;
    std::vector<game::FollowCarBlast*> gang;

    Chase() {
        EngineConfig config;
        config.paths =
            Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench").string(), {});
        config.loadPrefs = false;
        engine = std::make_unique<Engine>(config);
        registerEngineAssetLoaders();
        GameObject& ground = engine->createObject("Ground");
        ground.layer = 10;
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().setSize({2000, 1, 2000});
        car = instantiate(TemplateRef{"vehicles/chase_car", {}}, Vec3(0.0f), Quat(1, 0, 0, 0));
        if (!car)
            return;
        GameObject* turret = car->findChild("Turret");
        turret->setActive(true);
        gun = turret->getComponent<game::CarGun>();
        machineGun = turret->getComponent<game::MachineGun>();
        for (int i = 0; i < 3; ++i) {
            GameObject* e = instantiate(TemplateRef{"vehicles/chase_enemy", {}},
                                        Vec3(-6.0f + 6.0f * i, 0, 60.0f + 15.0f * i), euler(0, 180, 0));
            if (!e)
                return;
            e->getComponent<game::ChaseDriver>()->Target = &car->transform();
            e->getComponentInChildren<game::CarAIShooting>()->TargetCar = &car->transform();
            auto* blast = e->getComponent<game::FollowCarBlast>();
            blast->Health = 1e9f; // the bench keeps shooting the same cars
            gang.push_back(blast);
        }
        for (int i = 0; i < 60; ++i)
            engine->frame(1.0f / 60.0f);
    }
    bool ready() const { return gun && machineGun && gang.size() == 3; }
};

void TurretTargetSearchWithThreeGangCars(benchmark::State& state) {
    Chase c;
    if (!c.ready())
        return state.SkipWithError("the chase templates did not load");
    for (auto _ : state)
        c.gun->GetClosetTransform();
    state.counters["aimed"] = c.gun->currentTarget() ? 1.0 : 0.0;
}
BENCHMARK(TurretTargetSearchWithThreeGangCars)->Unit(benchmark::kMicrosecond);

void MachineGunShot(benchmark::State& state) {
    Chase c;
    if (!c.ready())
        return state.SkipWithError("the chase templates did not load");
    for (auto _ : state) {
        c.machineGun->Firing();
        // The shot's effects and the damage routine go before the next shot, as they would
        // between two shots a tenth of a second apart.
        state.PauseTiming();
        c.engine->frame(0.25f);
        state.ResumeTiming();
    }
}
BENCHMARK(MachineGunShot)->Unit(benchmark::kMicrosecond);

void ChaseFrameWithFireHeld(benchmark::State& state) {
    Chase c;
    if (!c.ready())
        return state.SkipWithError("the chase templates did not load");
    Input::system().virtualKey(keys::E, true);
    for (auto _ : state) {
        c.machineGun->CanShoot = true; // never overheated: a shot every tenth of a second
        c.engine->frame(1.0f / 60.0f);
    }
    Input::system().virtualKey(keys::E, false);
    state.counters["shots"] = double(c.machineGun->shotsFired());
}
BENCHMARK(ChaseFrameWithFireHeld)->Unit(benchmark::kMicrosecond);

} // namespace
