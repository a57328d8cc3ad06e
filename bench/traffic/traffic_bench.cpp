// The city's traffic at its limits: 30 AI cars and motorbikes and 60 pedestrians around a
// player stand-in on the plaza, spawned by the real spawner from the real templates, headless.
// What is timed is one 60 Hz frame with its physics steps (0.02 s each, so five steps in six
// frames). Goal: <= 0.15 ms a frame.
//
// The label splits the frame into its phases, measured by two hooks at either end of the
// engine's subsystem order: the behaviours' physics-step work (the traffic drivers, the vehicle
// kit's AI drivers and car controllers, the pedestrians' motors), the physics step itself
// (Bullet: the bodies, the wheel rays, the solver, the contact callbacks), the frame's update
// (the pedestrians' wander, the spawner), the crowd (the navigation agents' step) and the rest
// (animation, late update, clean-up). The traffic's own thinking (TrafficDriver, AIDriver and
// AICharacterControl, called directly on the settled city) is given as a share of the frame too.
#include "engine/camera/camera.h"
#include "engine/city/city_builder.h"
#include "engine/city/city_layout.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/loaders/loaders.h"
#include "engine/traffic/traffic_driver.h"
#include "engine/traffic/traffic_spawner.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/ai_driver.h"
#include "game/vehicles/ai_character_control.h"
#include "tests/support/test_world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kVehicles = 30;
constexpr int kPedestrians = 60;
constexpr float kFrame = 1.0f / 60.0f;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The phases of the frames run while it is on.
struct Phases {
    bool on = false;
    Clock::time_point mark;
    double fixedBehaviours = 0, physics = 0, update = 0, crowd = 0;
};
Phases g_phases;

// Runs first in every subsystem phase.
class FirstHook final : public Subsystem {
public:
    explicit FirstHook(Engine&) {}
    int order() const override { return -1000000; }
    void beginFrame() override { p_.mark = Clock::now(); }
    void fixedStep() override {
        if (p_.on)
            p_.fixedBehaviours += msSince(p_.mark);
        p_.mark = Clock::now();
    }
    void afterRoutines() override {
        if (p_.on)
            p_.update += msSince(p_.mark);
        p_.mark = Clock::now();
    }

private:
    Phases& p_ = g_phases;
};

// Runs last in every subsystem phase.
class LastHook final : public Subsystem {
public:
    explicit LastHook(Engine&) {}
    int order() const override { return 1000000; }
    void fixedStep() override {
        if (p_.on)
            p_.physics += msSince(p_.mark);
        p_.mark = Clock::now(); // the next step's behaviours, or the frame's update, from here
    }
    void afterRoutines() override {
        if (p_.on)
            p_.crowd += msSince(p_.mark);
    }

private:
    Phases& p_ = g_phases;
};

struct CityTraffic {
    std::unique_ptr<testing::TestWorld> world;
    TrafficSpawner* spawner = nullptr;
    Phases& phases = g_phases;
    std::string error;

    CityTraffic() {
        g_phases = Phases{};
        registerEngineAssetLoaders();
        // A data directory that outlives the run, so the city's navigation mesh is baked once.
        const std::string dir = (std::filesystem::temp_directory_path() / "karvossa-bench-traffic").string();
        std::filesystem::create_directories(dir);
        world = std::make_unique<testing::TestWorld>(dir, kFrame);
        Engine& e = world->engine();
        e.subsystem<FirstHook>();
        e.subsystem<LastHook>();
        auto& city = world->create("City").addComponent<CityBuilder>();
        world->step(2);
        const Landmark* plaza = city.layout() ? city.layout()->landmark("plaza") : nullptr;
        if (!plaza) {
            error = "the city has no plaza landmark";
            return;
        }
        GameObject& center = world->create("PlayerStandIn");
        center.transform().setPosition(plaza->position);
        GameObject& camera = world->create("MainCamera");
        camera.tag = "MainCamera";
        camera.transform().setPositionAndRotation(plaza->position + Vec3(0, 2.0f, -4.0f), lookRotation({0, 0, 1}));
        camera.addComponent<Camera>();

        auto& s = world->create("Traffic").addComponent<TrafficSpawner>();
        s.center = &center.transform();
        s.vehicleLimit = kVehicles;
        s.pedestrianLimit = kPedestrians;
        for (const char* name : {"hatchback", "saloon", "taxi", "van", "motorbike"})
            s.vehicles.push_back({TemplateRef{std::string("vehicles/") + name, {}}, 1.0f});
        s.pedestrians.push_back(TemplateRef{"traffic/pedestrian", {}});
        spawner = &s;
        auto fill = [&](int seconds) {
            for (int i = 0; i < 60 * seconds && (s.liveVehicles() < kVehicles || s.livePedestrians() < kPedestrians); ++i)
                world->step();
        };
        fill(90);
        world->stepSeconds(5.0f); // under way; a car put right meanwhile is made again
        fill(30);
        if (s.liveVehicles() != kVehicles || s.livePedestrians() != kPedestrians)
            error = "the streets did not fill up: " + std::to_string(s.liveVehicles()) + " vehicles, " +
                    std::to_string(s.livePedestrians()) + " pedestrians";
    }
};

std::string share(const char* name, double part, double whole) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.0f%%", name, whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

void FrameOfTheCityWith30CarsAnd60Pedestrians(benchmark::State& state) {
    CityTraffic t;
    if (!t.error.empty())
        return state.SkipWithError(t.error.c_str());
    Engine& e = t.world->engine();
    double total = 0.0;
    std::int64_t frames = 0;
    t.phases.on = true;
    for (auto _ : state) {
        const auto started = Clock::now();
        e.frame(kFrame);
        total += msSince(started);
        ++frames;
    }
    t.phases.on = false;
    const double frame = total / double(std::max<std::int64_t>(frames, 1));
    const double n = double(std::max<std::int64_t>(frames, 1));

    // The traffic's thinking on the settled city: a physics step's drivers (five steps in six
    // frames) and a frame's pedestrians.
    std::vector<TrafficDriver*> drivers;
    std::vector<AIDriver*> aiDrivers;
    std::vector<game::AICharacterControl*> people;
    for (AICleanup* ai : e.subsystem<TrafficSystem>().liveAIs()) {
        GameObject* root = ai->aiRoot();
        if (!root)
            continue;
        if (auto* d = root->getComponent<TrafficDriver>())
            drivers.push_back(d);
        if (auto* d = root->getComponent<AIDriver>())
            aiDrivers.push_back(d);
        if (auto* p = root->getComponent<game::AICharacterControl>())
            people.push_back(p);
    }
    constexpr int kRounds = 200;
    const auto started = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
        for (TrafficDriver* d : drivers)
            d->fixedUpdate();
        for (AIDriver* d : aiDrivers)
            d->fixedUpdate();
    }
    const double perStep = msSince(started) / kRounds;
    const auto peopleStarted = Clock::now();
    for (int r = 0; r < kRounds; ++r)
        for (game::AICharacterControl* p : people)
            p->update();
    const double ai = perStep * (kFrame / 0.02) + msSince(peopleStarted) / kRounds;

    const double rest = frame - (t.phases.fixedBehaviours + t.phases.physics + t.phases.update + t.phases.crowd) / n;
    std::string label = frame <= 0.15 ? "within" : "OVER";
    label += " the goal of 0.150 ms; " + share("Bullet", t.phases.physics / n, frame) + ", " +
             share("crowd", t.phases.crowd / n, frame) + ", " + share("traffic AI", ai, frame) + "; phases: " +
             share("step behaviours", t.phases.fixedBehaviours / n, frame) + ", " +
             share("update", t.phases.update / n, frame) + ", " + share("rest", rest, frame);
    state.SetLabel(label);
    state.counters["ms/frame"] = frame;
    state.counters["vehicles"] = t.spawner->liveVehicles();
    state.counters["pedestrians"] = t.spawner->livePedestrians();
    state.counters["moving cars"] = t.spawner->movingVehicles();
    state.counters["moving people"] = t.spawner->movingPedestrians();
}

} // namespace

BENCHMARK(FrameOfTheCityWith30CarsAnd60Pedestrians)->Unit(benchmark::kMicrosecond);
