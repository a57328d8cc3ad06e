// Frame costs of the core: behaviours with an update, waiting routines, callback lists.
#include "engine/core/callback_list.h"
#include "engine/core/engine.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace engine;

namespace {

// Times three costs with Google Benchmark: updating 10,000 behaviours, passing over 1,000 routines
// that are still waiting, and invoking a 1,000-entry callback list directly. Each benchmark builds
// its own engine and objects before the timed loop. The two that measure frames also run one
// untimed frame, so first-frame work stays out of the figure.
struct Spinner : Behaviour {
    float angle = 0;
    void update() override { angle += Time::deltaTime(); }
};

struct Sleeper : Behaviour {
    Routine sleep() {
        // 1000 s is about 60,000 frames at 1/60 s, and the loop then waits again, so the routine
        // never ends.
        for (;;)
            co_await waitSeconds(1000.0f);
    }
};

struct Tick : Component {
    int n = 0;
    void TickUpdate() { ++n; }
};

EngineConfig config() {
    EngineConfig c;
    c.paths = Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench").string(), {});
    c.loadPrefs = false;
    return c;
}

void FrameWith10000ActiveBehaviours(benchmark::State& state) {
    Engine e(config());
    for (int i = 0; i < 10000; ++i)
        e.createObject("s").addComponent<Spinner>();
    e.frame(1.0f / 60.0f);
    for (auto _ : state)
        e.frame(1.0f / 60.0f);
}
BENCHMARK(FrameWith10000ActiveBehaviours)->Unit(benchmark::kMillisecond);

void FrameWith1000WaitingRoutines(benchmark::State& state) {
    Engine e(config());
    for (int i = 0; i < 1000; ++i) {
        auto& s = e.createObject("s").addComponent<Sleeper>();
        s.startRoutine(s.sleep());
    }
    e.frame(1.0f / 60.0f);
    for (auto _ : state)
        e.frame(1.0f / 60.0f);
}
BENCHMARK(FrameWith1000WaitingRoutines)->Unit(benchmark::kMillisecond);

void Invoke1000EntryCallbackList(benchmark::State& state) {
    Engine e(config());
    CallbackList list;
    for (int i = 0; i < 1000; ++i) {
        auto& t = e.createObject("t").addComponent<Tick>();
        // Building the list is set-up; the timed loop only invokes it and runs no engine frame.
        list = list + CallbackList::entry(&t, &Tick::TickUpdate);
    }
    for (auto _ : state)
        list.invoke();
}
BENCHMARK(Invoke1000EntryCallbackList)->Unit(benchmark::kMicrosecond);

} // namespace
