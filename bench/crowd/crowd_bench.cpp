// A headless frame of the dealer city (the scene "Karvossa" in its dealer activity, with the
// controller scene and the player, 60 frames a second with their physics steps), alone and
// with 10, 50, 100 and 200 characters walking on foot among its blocks: each one a humanoid
// figure with a capsule body, the player's animation graph and motor, the ground probe, foot
// grounding and look-at IK, walking a slow circle. Also the same frame with a looping music
// track through the null device of headless runs and through no device at all, and the heap
// allocations of steady-state frames. The summary at the end puts the figures beside the goals:
//   base frame <= 0.012 ms; +100 walkers <= 0.5 ms; the cost of a character at +200 no more
//   than 1.2x its cost at +10; no allocation in a steady-state frame.
#include "bench/support/alloc_counter.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/ik/grounder_ik.h"
#include "engine/ik/look_at_ik.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/skeleton_figure.h"
#include "engine/scene/assets.h"
#include "engine/scene/scene_manager.h"
#include "game/player/character_controller.h"
#include "game/player/grounder.h"
#include "tests/support/test_world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A character on foot walking a slow circle: one motor step per physics step, as an AI does.
struct Walk : Behaviour {
    Qv::CharacterController* motor = nullptr;
    float phase = 0.0f;
    void fixedUpdate() override {
        phase += 0.02f * 0.4f;
        motor->Move({std::sin(phase) * 0.5f, 0.0f, std::cos(phase) * 0.5f}, false);
    }
};

struct City {
    testing::TestWorld world{kFrame};
    std::shared_ptr<AnimatorController> graph;
    AssetRef<Qv::Grounder> grounder;
    int walkers = 0;
    bool ok = false;

    explicit City(int count) : walkers(count) {
        Engine& e = world.engine();
        auto& scenes = SceneManager::of(e);
        Prefs::setInt("Activity", 7); // the dealer mode
        auto op = scenes.loadScene("Karvossa");
        if (op->failed()) {
            std::fprintf(stderr, "the city did not load: %s\n", op->error().c_str());
            return;
        }
        world.stepSeconds(2.0f); // the controller scene comes in, the dealer mode starts
        std::string error;
        graph = loadAnimatorController("player", error);
        grounder = Assets::of(e).get<Qv::Grounder>("grounders/default");
        if (!graph || !grounder) {
            std::fprintf(stderr, "no walker set-up: %s\n", error.c_str());
            return;
        }
        for (int i = 0; i < count; ++i)
            addWalker(i);
        world.stepSeconds(2.0f); // they land, start walking and settle into their circles
        ok = true;
    }

    // On the city's central streets, a grid 4 m apart: 8 across, rows along the avenue.
    void addWalker(int i) {
        Engine& e = world.engine();
        GameObject& c = e.createObject("Walker" + std::to_string(i));
        c.layer = 0;
        const float x = -14.0f + 4.0f * static_cast<float>(i % 8);
        const float z = -100.0f + 8.0f * static_cast<float>(i / 8);
        c.transform().setPosition({x, 0.0f, z});
        buildHumanoidSkeleton(c);
        c.addComponent<SkeletonFigure>();
        Rigidbody& body = c.addComponent<Rigidbody>();
        body.setMass(70.0f);
        auto& capsule = c.addComponent<CapsuleCollider>();
        capsule.setCenter({0.0f, 0.95f, 0.0f});
        capsule.setRadius(0.3f);
        capsule.setHeight(1.8f);
        Animator& animator = c.addComponent<Animator>();
        animator.setController(graph);
        auto& motor = c.addComponent<Qv::CharacterController>();
        motor.m_Character = &animator;
        motor.m_Grounder = grounder;
        motor.GroundMask = 1025;
        motor.ForwardMask = 2049;
        motor.ForwarCastHeight = 0.5f;
        motor.ForwarCastDistance = 0.5f;
        c.addComponent<GrounderIK>();
        auto& look = c.addComponent<LookAtIK>();
        look.position = {0.0f, 1.6f, 200.0f};
        look.weight = 1.0f;
        auto& walk = c.addComponent<Walk>();
        walk.motor = &motor;
        walk.phase = static_cast<float>(i);
    }

    void frame() { world.step(); }
};

// One city at a time (the game's singletons are per process); kept between the runs of one
// benchmark, which Google Benchmark makes several of.
std::unique_ptr<City> g_city;
City& city(int walkers) {
    if (!g_city || g_city->walkers != walkers) {
        g_city.reset();
        g_city = std::make_unique<City>(walkers);
    }
    return *g_city;
}

// The mean frame in microseconds of each configuration, for the summary.
std::map<std::string, double> g_us;
std::map<std::string, double> g_allocs;

template <class F> void timeFrames(benchmark::State& state, const std::string& key, F&& frame) {
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() /
                      static_cast<double>(state.iterations());
    g_us[key] = us;
    state.counters["frame_us"] = us;
}

// Allocations of 600 frames (ten seconds of play) after the timing.
double allocationsPerFrame(City& c) {
    const bool trace = std::getenv("KARVOSSA_TRACE_ALLOCATIONS") != nullptr;
    if (trace)
        bench::setAllocationTracing(true);
    bench::AllocationScope scope;
    for (int i = 0; i < 600; ++i)
        c.frame();
    const auto count = scope.count();
    if (trace)
        bench::printAllocationTrace();
    return static_cast<double>(count) / 600.0;
}

void DealerCityFrame(benchmark::State& state) {
    const int walkers = static_cast<int>(state.range(0));
    City& c = city(walkers);
    if (!c.ok) {
        state.SkipWithError("the city did not load");
        return;
    }
    const std::string key = "walkers " + std::to_string(walkers);
    timeFrames(state, key, [&] { c.frame(); });
    g_allocs[key] = allocationsPerFrame(c);
    state.counters["allocs_per_frame"] = g_allocs[key];
    state.counters["walkers"] = walkers;
    if (walkers > 0 && g_us.count("walkers 0"))
        state.counters["us_per_walker"] = (g_us[key] - g_us["walkers 0"]) / walkers;
}
BENCHMARK(DealerCityFrame)->Arg(0)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// A device that takes no sound at all: the frame without any audio work.
struct NoDevice final : AudioDevice {
    const char* name() const override { return "none"; }
    void frame(AudioMixer&, float) override {}
};

void DealerCityFrameWithMusic(benchmark::State& state) {
    const bool device = state.range(0) != 0;
    City& c = city(0);
    if (!c.ok) {
        state.SkipWithError("the city did not load");
        return;
    }
    // The menus' music manager plays on into the city: a looping track.
    GameObject& music = c.world.engine().createObject("BenchMusic");
    auto& source = music.addComponent<AudioSource>();
    source.setClip(Assets::of(c.world.engine()).get<AudioClip>("music/mission"));
    source.loop = true;
    source.volume = 0.6f;
    source.play();
    AudioMixer& mixer = c.world.engine().subsystem<AudioMixer>();
    if (!device)
        mixer.setDevice(std::make_unique<NoDevice>());
    c.frame();
    timeFrames(state, device ? "audio null device" : "audio none", [&] { c.frame(); });
    state.SetLabel(device ? "music through the null device of headless runs" : "no audio device");
    mixer.setDevice(nullptr);
    c.world.engine().destroyImmediate(&music);
}
BENCHMARK(DealerCityFrameWithMusic)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void printSummary() {
    auto us = [](const std::string& k) { return g_us.count(k) ? g_us[k] : -1.0; };
    const double base = us("walkers 0");
    std::printf("\nDealer city, one 60 Hz headless frame with its physics steps\n");
    std::printf("%-10s %12s %16s %18s\n", "walkers", "frame ms", "us per walker", "allocs per frame");
    for (int n : {0, 10, 50, 100, 200}) {
        const std::string k = "walkers " + std::to_string(n);
        if (!g_us.count(k))
            continue;
        const double per = n > 0 && base >= 0 ? (g_us[k] - base) / n : 0.0;
        std::printf("%-10d %12.4f %16s %18.2f\n", n, g_us[k] / 1000.0,
                    n > 0 ? std::to_string(per).substr(0, 7).c_str() : "-", g_allocs[k]);
    }
    auto goal = [](const char* what, double value, double limit, const char* unit, bool atMost = true) {
        if (value < 0)
            return;
        const bool met = atMost ? value <= limit : value >= limit;
        std::printf("  %-44s %10.4f %-4s goal %s %.4g: %s\n", what, value, unit, atMost ? "<=" : ">=", limit,
                    met ? "met" : "NOT met");
    };
    std::printf("Goals:\n");
    goal("base dealer-city frame", base / 1000.0, 0.012, "ms");
    if (us("walkers 100") >= 0)
        goal("+100 walking characters, frame", us("walkers 100") / 1000.0, 0.5, "ms");
    if (base >= 0 && us("walkers 10") >= 0 && us("walkers 200") >= 0) {
        const double at10 = (us("walkers 10") - base) / 10.0;
        const double at200 = (us("walkers 200") - base) / 200.0;
        goal("cost per character at +200 over +10", at200 / at10, 1.2, "x");
    }
    double worst = -1;
    for (const auto& [k, v] : g_allocs)
        worst = std::max(worst, v);
    goal("allocations per steady-state frame (worst)", worst, 0.0, "");
    if (us("audio null device") >= 0 && us("audio none") >= 0)
        std::printf("  %-44s %10.4f ms with music, %.4f ms without audio: %.2fx\n", "headless frame, audio",
                    us("audio null device") / 1000.0, us("audio none") / 1000.0,
                    us("audio null device") / us("audio none"));
}

// KARVOSSA_PROFILE_WALKERS=N runs 300 frames of the city with N walkers in this function and
// nothing else, for a profiler (valgrind --tool=callgrind --toggle-collect=*profiledFrames*).
__attribute__((noinline)) void profiledFrames(City& c) {
    for (int i = 0; i < 300; ++i)
        c.frame();
}

} // namespace

int main(int argc, char** argv) {
    Log::setStdoutEnabled(false);
    if (const char* n = std::getenv("KARVOSSA_PROFILE_WALKERS")) {
        City& c = city(std::atoi(n));
        // KARVOSSA_PROFILE_WARMUP=N frames played first, outside the profiled ones.
        if (const char* warm = std::getenv("KARVOSSA_PROFILE_WARMUP"))
            for (int i = std::atoi(warm); i > 0; --i)
                c.frame();
        // KARVOSSA_TRACE_ALLOCATIONS=1: which call stacks allocate in those frames.
        const bool trace = std::getenv("KARVOSSA_TRACE_ALLOCATIONS") != nullptr;
        if (trace)
            bench::setAllocationTracing(true);
        profiledFrames(c);
        if (trace)
            bench::printAllocationTrace();
        g_city.reset();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_city.reset();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
