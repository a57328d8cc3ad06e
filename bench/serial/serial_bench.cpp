// Writing and reading the business save of 1,000 mails and 3 bag entries, and, where Mono is
// installed, the same graph through the .NET runtime's BinaryFormatter in the same run: the
// runtime's mean time and its ratio to ours are printed as counters, and the summary puts the
// write and read together beside the goals (at most 0.35 ms, at least 20 times faster than the
// runtime). The same through the generic record graph is there for comparison.
#include "engine/serial/nrbf.h"
#include "game/business/game_data_codec.h"
#include "tests/game/business_save/graph_dump.h"
#include "tests/game/business_save/mono_interop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Mean times in microseconds. A figure that the runtime's output doesn't contain stays 0.
struct RuntimeTimes {
    double writeUs = 0;
    double readUs = 0;
};

// Runs the runtime's own measurement once per process; nothing when Mono is missing.
const std::optional<RuntimeTimes>& runtimeTimes() {
    // The static keeps a failure as well as a success, so a missing Mono or a failed run is not
    // tried again.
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
        // Reads pairs such as "write_us 4000" separated by white space. Unknown keys are passed
        // over, and the loop ends at the end of the text or at the first value that is not a
        // number.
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

// Our mean microseconds by key, kept for printSummary(). Repeated runs of a benchmark overwrite
// their entry.
std::map<std::string, double> g_us;

// Times `once` and sets it beside one of the runtime's figures. The pointer to member says which:
// writeUs for the writers, readUs for the readers, so the generic graph is compared with the same
// numbers as the direct codec.
template <typename F>
void measure(benchmark::State& state, const char* key, F&& once, double RuntimeTimes::*runtime) {
    // Only the loop lies between the two clock readings; callers prepare their data before
    // calling.
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        once();
    const double oursUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() /
        static_cast<double>(state.iterations());
    g_us[key] = oursUs;
    state.counters["ours_us"] = oursUs;
    // Asked for after our own time is taken, because the first call starts the Mono process and
    // waits for it.
    if (const auto& times = runtimeTimes()) {
        state.counters["runtime_us"] = (*times).*runtime;
        // Above 1 means ours is faster: 4,000 us against 200 us gives 20.
        state.counters["runtime_over_ours"] = (*times).*runtime / oursUs;
    } else {
        state.SetLabel("Mono not found: no runtime comparison");
    }
}

void BM_WriteSaveOf1000Mails(benchmark::State& state) {
    // Built once outside the timing; each iteration encodes the same data. DoNotOptimize keeps the
    // unused result from being dropped along with the work.
    const game::GameData data = karvossa_test::benchScenario();
    measure(
        state, "write", [&] { benchmark::DoNotOptimize(game::encodeGameData(data)); }, &RuntimeTimes::writeUs);
}
BENCHMARK(BM_WriteSaveOf1000Mails)->Unit(benchmark::kMicrosecond);

void BM_WriteSaveOf1000MailsThroughTheGraph(benchmark::State& state) {
    const game::GameData data = karvossa_test::benchScenario();
    measure(
        state, "graph write", [&] { benchmark::DoNotOptimize(game::encodeGameDataThroughGraph(data)); },
        &RuntimeTimes::writeUs);
}
BENCHMARK(BM_WriteSaveOf1000MailsThroughTheGraph)->Unit(benchmark::kMicrosecond);

void BM_ReadSaveOf1000Mails(benchmark::State& state) {
    // Encoding happens here, ahead of the loop, so only decoding is timed.
    const std::vector<std::uint8_t> bytes = game::encodeGameData(karvossa_test::benchScenario());
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    measure(
        state, "read", [&] { benchmark::DoNotOptimize(game::decodeGameData(bytes)); }, &RuntimeTimes::readUs);
}
BENCHMARK(BM_ReadSaveOf1000Mails)->Unit(benchmark::kMicrosecond);

void BM_ReadSaveOf1000MailsThroughTheGraph(benchmark::State& state) {
    // Written by the direct encoder, as in the benchmark above, so both readers get the same kind
    // of input and their times can be compared.
    const std::vector<std::uint8_t> bytes = game::encodeGameData(karvossa_test::benchScenario());
    measure(
        state, "graph read", [&] { benchmark::DoNotOptimize(game::decodeGameDataThroughGraph(bytes)); },
        &RuntimeTimes::readUs);
}
BENCHMARK(BM_ReadSaveOf1000MailsThroughTheGraph)->Unit(benchmark::kMicrosecond);

// The generic reader alone, without building the game's records.
void BM_ReadGraphOf1000Mails(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = game::encodeGameData(karvossa_test::benchScenario());
    // A plain loop instead of measure(): this figure has no counterpart in the runtime's times and
    // does not enter the summary.
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::nrbf::readGraph(bytes));
}
BENCHMARK(BM_ReadGraphOf1000Mails)->Unit(benchmark::kMicrosecond);

void printSummary() {
    // The goal is on write and read together, so with either one filtered out there is nothing to
    // judge. count() looks without inserting an empty entry.
    if (!g_us.count("write") || !g_us.count("read"))
        return;
    // A write of 120 us and a read of 180 us make 300 us, which meets the goal of 350.
    const double ours = g_us["write"] + g_us["read"];
    std::printf("\nSave of 1,000 mails, write + read\n");
    std::printf("  ours: %.1f us (write %.1f, read %.1f); goal <= 350 us: %s\n", ours, g_us["write"], g_us["read"],
                ours <= 350.0 ? "met" : "NOT met");
    // Needs both graph benchmarks, and is left out without a word if either did not run.
    if (g_us.count("graph write") && g_us.count("graph read"))
        std::printf("  through the generic graph: %.1f us (write %.1f, read %.1f)\n",
                    g_us["graph write"] + g_us["graph read"], g_us["graph write"], g_us["graph read"]);
    // Already settled by now, since measure() asked for it when write and read ran; Mono is not
    // started again.
    if (const auto& times = runtimeTimes()) {
        // Summed like ours before dividing, so the slower half weighs more than in a mean of two
        // ratios: 6,600 us against 300 us is 22x, which meets the goal.
        const double runtime = times->writeUs + times->readUs;
        std::printf("  .NET BinaryFormatter under Mono: %.1f us: ours is %.1fx faster; goal >= 20x: %s\n", runtime,
                    runtime / ours, runtime / ours >= 20.0 ? "met" : "NOT met");
    } else {
        std::printf("  Mono not found: no runtime comparison\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Has to follow the run, as the benchmarks fill g_us.
    printSummary();
    benchmark::Shutdown();
    return 0;
}
