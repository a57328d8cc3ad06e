// Ten enemies thinking in the city: three in attack reach of a stand-in for the player in the
// back yard (sight, reach, the fists' timers), four chasing him from 8 m (sight, the agent's
// destination each step) and three patrolling the plaza out of sight of anybody (the patrol
// timer, the sight query that finds nobody). What is timed is one physics step's thinking of all
// ten: each enemy's fixedUpdate. Goal: <= 0.05 ms.
#include "engine/city/city_builder.h"
#include "engine/city/city_layout.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/loaders/loaders.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/instantiate.h"
#include "game/combat/enemy.h"
#include "tests/support/test_world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace engine;

constexpr int kPlayerLayer = 8;

struct CityFight {
    std::unique_ptr<testing::TestWorld> world;
    std::vector<game::Enemy*> enemies;
    std::string error;

    CityFight() {
        registerEngineAssetLoaders();
        // A data directory that outlives the run, so the city's navigation mesh is baked once.
        const std::string dir = (std::filesystem::temp_directory_path() / "karvossa-bench-enemies").string();
        std::filesystem::create_directories(dir);
        world = std::make_unique<testing::TestWorld>(dir, 1.0f / 60.0f);
        auto& city = world->create("City").addComponent<CityBuilder>();
        world->step(2);
        const CityLayout* layout = city.layout();
        const Landmark* yard = layout ? layout->landmark("yard.fight") : nullptr;
        const Landmark* plaza = layout ? layout->landmark("plaza") : nullptr;
        if (!yard || !plaza) {
            error = "the city has no yard.fight or plaza landmark";
            return;
        }
        GameObject& target = world->create("StandIn");
        target.layer = kPlayerLayer;
        target.transform().setPosition(yard->position);
        target.addComponent<Rigidbody>().setIsKinematic(true);
        auto& capsule = target.addComponent<CapsuleCollider>();
        capsule.setCenter({0, 0.95f, 0});
        capsule.setHeight(1.8f);
        capsule.setRadius(0.3f);

        auto place = [&](Vec3 at, Vec3 lookAt, int groundLayer = 0) {
            const Vec3 d = lookAt - at;
            const float yaw = std::atan2(d.x, d.z) / kDeg2Rad;
            GameObject* g = instantiate(TemplateRef{"combat/fist_enemy", {}}, at, euler(0, yaw, 0));
            if (!g)
                return;
            enemies.push_back(g->getComponent<game::Enemy>());
            if (groundLayer)
                enemies.back()->GroundLayer = groundLayer;
        };
        const Vec3 c = yard->position;
        for (int i = 0; i < 3; ++i) { // in reach
            const float a = kDeg2Rad * (120.0f * static_cast<float>(i));
            place(c + Vec3(std::sin(a), 0, std::cos(a)) * 1.2f, c);
        }
        for (int i = 0; i < 4; ++i) { // chasing
            const float a = kDeg2Rad * (45.0f + 90.0f * static_cast<float>(i));
            place(c + Vec3(std::sin(a), 0, std::cos(a)) * 8.0f, c);
        }
        // On their round, far from anybody; their patrol points may lie on the plaza (area 5).
        for (int i = 0; i < 3; ++i)
            place(plaza->position + Vec3(6.0f * static_cast<float>(i) - 6.0f, 0, 4.0f),
                  plaza->position + Vec3(0, 0, 40), 1089 | (1 << 5));
        world->stepSeconds(1.0f); // into their states
        if (enemies.size() != 10)
            error = "the fist enemy template could not be made";
    }
};

std::string label(double value, double goal) {
    char text[96];
    std::snprintf(text, sizeof text, "%s the goal of %.3f ms", value <= goal ? "within" : "OVER", goal);
    return text;
}

void TenEnemiesThinkInOnePhysicsStep(benchmark::State& state) {
    CityFight fight;
    if (!fight.error.empty()) {
        state.SkipWithError(fight.error.c_str());
        return;
    }
    int attacking = 0, chasing = 0, patrolling = 0;
    for (const game::Enemy* e : fight.enemies) {
        attacking += e->EnemyState == game::Enemy::State::Attack;
        chasing += e->EnemyState == game::Enemy::State::Chase;
        patrolling += e->EnemyState == game::Enemy::State::Patrol;
    }
    double total = 0.0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (game::Enemy* e : fight.enemies)
            e->fixedUpdate();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["attacking"] = attacking;
    state.counters["chasing"] = chasing;
    state.counters["patrolling"] = patrolling;
    state.SetLabel(label(total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)), 0.05));
}

} // namespace

BENCHMARK(TenEnemiesThinkInOnePhysicsStep)->Unit(benchmark::kMicrosecond);
