// Writing and reading the business save of 1,000 mails and 3 bag entries (goal: 2 ms or less
// each), and, where Mono is installed, the same graph through the .NET runtime's BinaryFormatter
// in the same run: the runtime's mean time and its ratio to ours are printed as counters.
#include "engine/serial/nrbf.h"
#include "game/business/game_data_codec.h"
#include "tests/game/business_save/graph_dump.h"
#include "tests/game/business_save/mono_interop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <sstream>

namespace {

struct RuntimeTimes {
    double writeUs = 0;
    double readUs = 0;
};

// Runs the runtime's own measurement once per process; nothing when Mono is missing.
const std::optional<RuntimeTimes>& runtimeTimes() {
    static const std::optional<RuntimeTimes> times = []() -> std::optional<RuntimeTimes> {
        karvossa_test::MonoInterop& mono = karvossa_test::MonoInterop::instance();
        if (!mono.ready())
            return std::nullopt;
        karvossa_test::MonoInterop::Run run = mono.run({"bench", "300"});
        if (run.exitCode != 0)
            return std::nullopt;
        RuntimeTimes t;
        std::istringstream in(run.out);
        std::string key;
        double value;
        while (in >> key >> value) {
            if (key == "write_us")
                t.writeUs = value;
            else if (key == "read_us")
                t.readUs = value;
        }
        return t;
    }();
    return times;
}

template <typename F> void measure(benchmark::State& state, F&& once, double RuntimeTimes::*runtime) {
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        once();
    const double oursUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() /
        static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursUs;
    if (const auto& times = runtimeTimes()) {
        state.counters["runtime_us"] = (*times).*runtime;
        state.counters["runtime_over_ours"] = (*times).*runtime / oursUs;
    } else {
        state.SetLabel("Mono not found: no runtime comparison");
    }
}

void BM_WriteSaveOf1000Mails(benchmark::State& state) {
    const game::GameData data = karvossa_test::benchScenario();
    measure(
        state, [&] { benchmark::DoNotOptimize(game::encodeGameData(data)); }, &RuntimeTimes::writeUs);
}
BENCHMARK(BM_WriteSaveOf1000Mails)->Unit(benchmark::kMicrosecond);

void BM_ReadSaveOf1000Mails(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = game::encodeGameData(karvossa_test::benchScenario());
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    measure(
        state, [&] { benchmark::DoNotOptimize(game::decodeGameData(bytes)); }, &RuntimeTimes::readUs);
}
BENCHMARK(BM_ReadSaveOf1000Mails)->Unit(benchmark::kMicrosecond);

// The generic reader alone, without building the game's records.
void BM_ReadGraphOf1000Mails(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = game::encodeGameData(karvossa_test::benchScenario());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::nrbf::readGraph(bytes));
}
BENCHMARK(BM_ReadGraphOf1000Mails)->Unit(benchmark::kMicrosecond);

} // namespace
