// Loading a 5,000-object scene file (goal: 100 ms or less) and dumping it.
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/scene.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_dump.h"
#include "engine/scene/scene_manager.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace engine;

// A component whose fields cover a number, text, a vector, a list and a reference, so that loading
// and dumping go through each of these kinds.
struct Crate : Behaviour {
    int Count = 0;
    float Weight = 1.0f;
    std::string Label;
    Vec3 Offset{0.0f};
    std::vector<int> Slots;
    Ref<Transform> Target;
};

// Registers the type under the name the scene file uses, so it has to run before a load. The
// static makes it happen once per process, although each BigSceneRun calls it.
void registerCrate() {
    static const bool done = [] {
        reflect::Class<Crate>("BenchCrate")
            .base<Behaviour>()
            .field("Count", &Crate::Count)
            .field("Weight", &Crate::Weight)
            .field("Label", &Crate::Label)
            .field("Offset", &Crate::Offset)
            .field("Slots", &Crate::Slots)
            .field("Target", &Crate::Target);
        return true;
    }();
    (void)done;
}

constexpr int kRoots = 500;
constexpr int kChildren = 9; // 500 roots with 9 children each: 5,000 objects

// Builds the scene as JSON text. Child 3 of Block7 is Crate3 at height 3 with Count 3, and its
// Target is "@Block7". Root names are unique, while crate names repeat under each root.
std::string bigScene() {
    std::string s = "{\"objects\": [\n";
    for (int r = 0; r < kRoots; ++r) {
        const std::string root = "Block" + std::to_string(r);
        s += "{\"name\": \"" + root + "\", \"transform\": {\"position\": [" + std::to_string(r) +
             ", 0, 0], \"rotation\": [0, 45, 0]}, \"children\": [";
        for (int c = 0; c < kChildren; ++c) {
            // The comma goes before each child but the first, as JSON allows none after the last;
            // the roots get theirs at the end of the line for the same reason.
            s += std::string(c ? ", " : "") + "{\"name\": \"Crate" + std::to_string(c) +
                 "\", \"layer\": 10, \"transform\": {\"position\": [0, " + std::to_string(c) +
                 ", 0]}, \"components\": [{\"type\": \"BenchCrate\", \"fields\": {\"Count\": " +
                 std::to_string(c) +
                 ", \"Weight\": 2.5, \"Label\": \"crate\", \"Offset\": [1, 2, 3], \"Slots\": [1, 2, 3, 4], "
                 "\"Target\": \"@" +
                 root + "\"}}]}";
        }
        s += "]}" + std::string(r + 1 < kRoots ? ",\n" : "\n");
    }
    return s + "]}\n";
}

// A run with the big scene in a content folder of its own.
struct BigSceneRun {
    BigSceneRun() {
        registerCrate();
        // The process id keeps two runs at the same time out of each other's folder.
        dir = (std::filesystem::temp_directory_path() / ("karvossa-bench-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir + "/scenes");
        writeFileAtomic(dir + "/scenes/Big.scene.json", bigScene());
        EngineConfig cfg;
        cfg.paths = Paths::resolve(dir + "/data", {});
        cfg.loadPrefs = false;
        engine = std::make_unique<Engine>(cfg);
        SceneManager::of(*engine).setContentDir(dir);
    }
    ~BigSceneRun() {
        // The engine goes first, while its folder still exists; as a member it would otherwise
        // outlive this body.
        engine.reset();
        std::error_code ec;
        // The overload with an error code doesn't throw on a file system error, which would end
        // the program inside a destructor.
        std::filesystem::remove_all(dir, ec);
    }
    // Starts the load and finishes it on the spot, so the caller times the complete work. Callers
    // must check for null, which stands for a failed load.
    Scene* load() {
        auto& scenes = SceneManager::of(*engine);
        auto op = scenes.loadScene("Big", LoadSceneMode::Additive);
        scenes.finishPendingNow();
        return op->scene();
    }
    std::string dir;
    std::unique_ptr<Engine> engine;
};

void BM_LoadScene5000Objects(benchmark::State& state) {
    BigSceneRun run;
    for (auto _ : state) {
        Scene* scene = run.load();
        if (!scene) {
            state.SkipWithError("the scene did not load");
            // After SkipWithError the loop has to be left by hand.
            break;
        }
        // Unloading is kept out of the time, yet done in each iteration, so that scenes don't pile
        // up and slow later loads.
        state.PauseTiming();
        run.engine->unloadScene(*scene);
        state.ResumeTiming();
    }
    state.SetLabel("goal: 100 ms or less");
    state.counters["objects"] = kRoots * (kChildren + 1);
}
BENCHMARK(BM_LoadScene5000Objects)->Unit(benchmark::kMillisecond);

void BM_DumpScene5000Objects(benchmark::State& state) {
    BigSceneRun run;
    // Loaded once ahead of the loop; each iteration dumps the same unchanged scene.
    if (!run.load()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = dumpScenes(*run.engine);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DumpScene5000Objects)->Unit(benchmark::kMillisecond);

} // namespace
