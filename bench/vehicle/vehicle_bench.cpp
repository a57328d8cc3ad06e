// Costs of driving: 30 hatchbacks (the real template) on the ray-cast vehicle body, driving
// circles on open ground, some brushing past each other.
// Goal: one physics step with the 30 cars <= 0.05 ms.
// The figures: the physics world's own step (chassis bodies, 120 wheel rays, the solver);
// the engine's frame of one fixed step with the player-style controllers on top (inputs,
// gearbox, forces, transform syncing, wheel placement), the cars' sound switched off; the
// same with an AI driver in every car (path following and its obstacle rays); and the frame
// with the cars' sound on (90 sources mixed by the headless mixer, engine loops resampled).
#include "engine/audio/audio_source.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/loaders/loaders.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/render/render_shape.h"
#include "engine/scene/instantiate.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/chase_camera.h"
#include "engine/vehicle/get_in_trigger.h"
#include "engine/vehicle/vehicle_audio.h"
#include "engine/vehicle/vehicle_driver_input.h"
#include "engine/vehicle/vehicle_paint.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <typeinfo>
#include <vector>

using namespace engine;

// Every type the template names, so that their registrations are linked in.
extern const std::type_info* const kBenchTemplateTypes[];
const std::type_info* const kBenchTemplateTypes[] = {
    &typeid(Rigidbody),         &typeid(BoxCollider),  &typeid(WheelVehicleBody), &typeid(CarController),
    &typeid(AudioSource),       &typeid(VehicleAudio), &typeid(VehiclePaint),     &typeid(GetInTrigger),
    &typeid(VirtualCamera),     &typeid(ChaseCamera),  &typeid(RenderShape),      &typeid(AIDriver),
    &typeid(VehicleDriverInput)};

namespace {

constexpr int kCars = 30;

struct Traffic {
    std::unique_ptr<Engine> engine;
    std::vector<CarController*> cars;

    explicit Traffic(bool ai, bool sound = false) {
        EngineConfig config;
        config.paths =
            Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench").string(), {});
        config.loadPrefs = false;
        engine = std::make_unique<Engine>(config);
        registerEngineAssetLoaders();
        GameObject& ground = engine->createObject("Ground");
        ground.layer = 10;
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().setSize({1000, 1, 1000});
        for (int i = 0; i < kCars; ++i) {
            const Vec3 at{float(i % 6) * 18.0f - 45.0f, 0.0f, float(i / 6) * 18.0f - 36.0f};
            GameObject* g =
                instantiate(TemplateRef{"vehicles/hatchback", {}}, at, euler(0, float(i * 37), 0));
            CarController* c = g ? g->getComponent<CarController>() : nullptr;
            if (!c)
                continue;
            if (!sound) {
                for (AudioSource* a : g->getComponents<AudioSource>())
                    a->setEnabled(false);
                g->getComponent<VehicleAudio>()->setEnabled(false);
            }
            if (ai) {
                // Loops of twelve points round a circle of 8 m about the car's start.
                std::vector<DriveWaypoint> loop;
                for (int k = 0; k < 12; ++k) {
                    const float a = float(k) / 12.0f * 6.2831853f;
                    loop.push_back({at + Vec3(std::sin(a) * 8.0f, 0, std::cos(a) * 8.0f), 9.0f});
                }
                AIDriver& d = g->addComponent<AIDriver>();
                d.loopPath = true;
                d.followWaypoints(loop);
            } else {
                c->setStatus(VehicleStatus::PlayerDriving);
                c->setInputs(0.6f, 0.4f, false);
            }
            cars.push_back(c);
        }
        for (int i = 0; i < 150; ++i) // settle and get going
            engine->frame(0.02f);
    }
};

void WorldStepWith30CarsDriving(benchmark::State& state) {
    Traffic t(false);
    if (t.cars.size() != kCars)
        return state.SkipWithError("the hatchback template did not load");
    PhysicsWorld& world = t.engine->subsystem<PhysicsSystem>().world();
    for (auto _ : state) {
        world.step(0.02f);
        while (world.popEvent()) {
        }
    }
    state.counters["cars"] = double(t.cars.size());
}
BENCHMARK(WorldStepWith30CarsDriving)->Unit(benchmark::kMicrosecond);

void FixedStepWith30CarsDriving(benchmark::State& state) {
    Traffic t(false);
    if (t.cars.size() != kCars)
        return state.SkipWithError("the hatchback template did not load");
    for (auto _ : state)
        t.engine->frame(0.02f); // one fixed step a frame
    float speed = 0.0f;
    for (const CarController* c : t.cars)
        speed += c->speed();
    state.counters["mean km/h"] = double(speed / float(t.cars.size()) * 3.6f);
}
BENCHMARK(FixedStepWith30CarsDriving)->Unit(benchmark::kMicrosecond);

void FixedStepWith30AIDrivenCars(benchmark::State& state) {
    Traffic t(true);
    if (t.cars.size() != kCars)
        return state.SkipWithError("the hatchback template did not load");
    for (auto _ : state)
        t.engine->frame(0.02f);
    float speed = 0.0f;
    for (const CarController* c : t.cars)
        speed += c->speed();
    state.counters["mean km/h"] = double(speed / float(t.cars.size()) * 3.6f);
}
BENCHMARK(FixedStepWith30AIDrivenCars)->Unit(benchmark::kMicrosecond);

void FrameWith30CarsDrivingAndTheirSound(benchmark::State& state) {
    Traffic t(false, true);
    if (t.cars.size() != kCars)
        return state.SkipWithError("the hatchback template did not load");
    for (auto _ : state)
        t.engine->frame(0.02f);
}
BENCHMARK(FrameWith30CarsDrivingAndTheirSound)->Unit(benchmark::kMicrosecond);

} // namespace
