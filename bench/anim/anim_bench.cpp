// Animation cost per frame: many humanoids on the shared humanoid graph walking and running
// through the locomotion blend, posed onto their skeletons with root motion applied, as in a
// busy street. The goal is 200 of them in at most 0.5 ms per frame.
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ik/grounder_ik.h"
#include "engine/ik/look_at_ik.h"
#include "engine/loaders/loaders.h"
#include "game/combat/attack.h"
#include "game/player/state_callbacks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <typeinfo>

using namespace engine;

// The graph's states name these callbacks (the attacks, the reactions' bool clearing); naming
// them keeps their registrations linked. External, so that the optimiser keeps the references.
extern const std::type_info* const kAnimBenchLinkedTypes[];
const std::type_info* const kAnimBenchLinkedTypes[] = {&typeid(game::Attack),
                                                       &typeid(game::m_AnimatorExitBool)};

namespace {

struct Crowd {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "karvossa-bench-anim";
    std::unique_ptr<Engine> engine;
    std::vector<Animator*> animators;

    Crowd(int count, bool withIk) {
        EngineConfig cfg;
        cfg.paths = Paths::resolve(dir.string(), {});
        cfg.loadPrefs = false;
        engine = std::make_unique<Engine>(cfg);
        registerEngineAssetLoaders(); // the attacks' swing sound
        std::string error;
        auto graph = loadAnimatorController("humanoid", error);
        if (!graph) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        for (int i = 0; i < count; ++i) {
            GameObject& root = engine->createObject("Walker" + std::to_string(i));
            root.transform().setPosition(
                Vec3(static_cast<float>(i % 20) * 2.0f, 0.0f, static_cast<float>(i / 20) * 2.0f));
            buildHumanoidSkeleton(root);
            auto& a = root.addComponent<Animator>();
            a.setController(graph);
            // A spread of speeds, so walks, runs and their blends are all in play.
            a.setFloat("Walk", static_cast<float>(i % 5) * 0.25f);
            a.setFloat("Turn", static_cast<float>(i % 3 - 1) * 0.1f);
            if (withIk) {
                root.addComponent<GrounderIK>().groundHeight = [](Vec3) -> std::optional<float> {
                    return 0.0f;
                };
                auto& look = root.addComponent<LookAtIK>();
                look.position = Vec3(0.0f, 1.6f, 100.0f);
                look.weight = 1.0f;
            }
            animators.push_back(&a);
        }
        engine->frame(1.0f / 60.0f);
    }
    ~Crowd() {
        engine->shutdown();
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void animateHumanoids(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)), state.range(1) != 0);
    AnimationSystem& system = crowd.engine->subsystem<AnimationSystem>();
    crowd.engine->time().deltaTime = 1.0f / 60.0f;
    for (auto _ : state)
        system.animate();
    state.counters["animators"] = static_cast<double>(system.animatorCount());
    state.counters["us_per_animator"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

} // namespace

BENCHMARK(animateHumanoids)->Args({200, 0})->Args({200, 1})->Args({50, 0})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
