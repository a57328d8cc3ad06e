// Costs of characters on foot: 50 characters with the Qv motor and the ground probe (three
// probe points) walking in circles on the city's ground among blocks.
// Goal: the motor and probe of all 50 within one physics step <= 0.3 ms. The second figure is
// the whole frame of one physics step through the engine (animation and physics included),
// for context.
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/core/engine.h"
#include "engine/loaders/loaders.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/attack.h"
#include "game/player/character_controller.h"
#include "game/player/grounder.h"
#include "game/player/state_callbacks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace engine;

// The player graph names these callbacks; naming them keeps their registrations linked.
// External, so that the optimiser keeps the references.
extern const std::type_info* const kBenchLinkedTypes[];
const std::type_info* const kBenchLinkedTypes[] = {&typeid(game::m_AnimatorSetBool),
                                                   &typeid(game::m_AnimatorExitBool), &typeid(game::Attack)};

namespace {

constexpr int kGroundLayer = 10;

struct Crowd {
    std::unique_ptr<Engine> engine;
    std::vector<Qv::CharacterController*> motors;
    float t = 0.0f;

    Crowd() {
        EngineConfig config;
        config.paths =
            Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench").string(), {});
        config.loadPrefs = false;
        engine = std::make_unique<Engine>(config);
        Engine& e = *engine;
        GameObject& ground = e.createObject("Ground");
        ground.layer = kGroundLayer;
        ground.transform().setPosition({0, -0.5f, 0});
        ground.addComponent<BoxCollider>().setSize({400, 1, 400});
        for (int i = 0; i < 400; ++i) {
            GameObject& block = e.createObject("Block");
            block.transform().setPosition({(i / 20 - 10) * 12.0f + 6.0f, 5.0f, (i % 20 - 10) * 12.0f + 6.0f});
            block.addComponent<BoxCollider>().setSize({6, 10, 6});
        }
        registerEngineAssetLoaders(); // the attacks' swing sound
        std::string error;
        std::shared_ptr<AnimatorController> graph = loadAnimatorController("player", error);
        if (!graph) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        auto grounder = std::make_shared<Qv::Grounder>();
        grounder->GroundCheckOffset = {{0, 0, 0}, {0, 0, 0.2f}, {0, 0, -0.2f}};
        for (int i = 0; i < 50; ++i) {
            GameObject& c = e.createObject("Walker");
            c.layer = 8;
            c.transform().setPosition({(i % 10 - 5) * 12.0f, 0, (i / 10 - 2) * 12.0f});
            buildHumanoidSkeleton(c);
            c.addComponent<Rigidbody>();
            auto& capsule = c.addComponent<CapsuleCollider>();
            capsule.setRadius(0.3f);
            capsule.setHeight(1.8f);
            capsule.setCenter({0, 0.95f, 0});
            c.addComponent<Animator>().setController(graph);
            auto& motor = c.addComponent<Qv::CharacterController>();
            motor.m_Grounder.ptr = grounder;
            motor.GroundMask = 1 << kGroundLayer;
            motor.ForwardMask = 1;
            motor.ForwarCastHeight = 0.5f;
            motor.ForwarCastDistance = 0.5f;
            motors.push_back(&motor);
        }
        for (int i = 0; i < 30; ++i)
            frame();
    }

    // One physics step of moves: each character walks along a slowly turning direction.
    void moves() {
        t += 0.02f;
        for (std::size_t i = 0; i < motors.size(); ++i) {
            const float a = t * 0.5f + static_cast<float>(i);
            motors[i]->Move({std::sin(a) * 0.5f, 0.0f, std::cos(a) * 0.5f}, false);
        }
    }

    struct Driver : Behaviour {
        Crowd* crowd = nullptr;
        void fixedUpdate() override { crowd->moves(); }
    };

    void frame() { engine->frame(0.02f); }
};

void MotorAndProbeOfFiftyCharactersInOnePhysicsStep(benchmark::State& state) {
    Crowd crowd;
    int n = 0;
    for (auto _ : state) {
        crowd.moves();
        if (++n % 50 == 0) {
            state.PauseTiming();
            crowd.frame(); // let the bodies move and the animation run now and then
            state.ResumeTiming();
        }
    }
}
BENCHMARK(MotorAndProbeOfFiftyCharactersInOnePhysicsStep)->Unit(benchmark::kMicrosecond);

void FrameOfOnePhysicsStepWithFiftyWalkingCharacters(benchmark::State& state) {
    Crowd crowd;
    crowd.engine->createObject("Driver").addComponent<Crowd::Driver>().crowd = &crowd;
    for (auto _ : state)
        crowd.frame();
}
BENCHMARK(FrameOfOnePhysicsStepWithFiftyWalkingCharacters)->Unit(benchmark::kMicrosecond);

} // namespace
