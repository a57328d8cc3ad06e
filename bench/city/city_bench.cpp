// The city's costs: generating the game's city from its description; loading it into a
// headless engine with the navigation cache warm (goal: 300 ms, generation included) and cold
// (the first bake, in tiles on every core); the memory of the process with the city loaded
// (goal: 150 MB headless); and the frame the renderer builds of it at 1280x720 from the
// player's start, a street corner and above the city (goals: at most 30 draw calls and 4 ms of
// CPU to build the frame). Prints each figure with the goal it is held to.
// KARVOSSA_BENCH_SHOTS=DIR also writes a screenshot of each view there.
#include "engine/camera/camera.h"
#include "engine/city/city_builder.h"
#include "engine/city/city_generator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/nav/nav_system.h"
#include "tests/support/virtual_display.h"
#include "engine/platform/window.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "tests/support/test_world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace engine;
using testing::TempDir;
using testing::TestWorld;

// Resident memory of this process now, and at its peak, in megabytes.
double statusMegabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::char_traits<char>::length(key)) / 1024.0;
    return 0.0;
}

void loadCity(TestWorld& world) {
    world.create("City").addComponent<CityBuilder>();
    world.step(2);
}

std::string label(double value, double goal, const char* unit) {
    char text[96];
    std::snprintf(text, sizeof text, "%s the goal of %.0f %s", value <= goal ? "within" : "OVER", goal, unit);
    return text;
}

void GenerateKarvossa(benchmark::State& state) {
    const std::string content = std::string(KARVOSSA_SOURCE_DIR) + "/content";
    std::size_t pieces = 0;
    for (auto _ : state) {
        const CityDescriptionResult d = loadCityDescription(content, "Karvossa");
        const CityGenerateResult city = generateCity(*d.description);
        pieces = city.layout->pieces.size();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}

void LoadKarvossaWithWarmNavCache(benchmark::State& state) {
    TempDir dir;
    {
        TestWorld first(dir.path(), 1.0f / 60.0f);
        loadCity(first);
    }
    const double before = statusMegabytes("VmRSS:");
    double loaded = 0.0, ms = 0.0;
    bool fromCache = true;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        TestWorld world(dir.path(), 1.0f / 60.0f);
        loadCity(world);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        fromCache = fromCache && world->subsystem<NavSystem>().lastBake().fromCache;
        loaded = std::max(loaded, statusMegabytes("VmRSS:"));
    }
    state.counters["rss_mb"] = loaded;
    state.counters["rss_before_mb"] = before;
    state.counters["peak_mb"] = statusMegabytes("VmHWM:");
    state.SetLabel(label(ms, 300.0, "ms") + (fromCache ? "" : " (NOT from the cache)") + "; memory " +
                   label(loaded, 150.0, "MB"));
}

void LoadKarvossaColdBake(benchmark::State& state) {
    double bake = 0.0;
    for (auto _ : state) {
        TempDir dir;
        TestWorld world(dir.path(), 1.0f / 60.0f);
        const auto started = std::chrono::steady_clock::now();
        loadCity(world);
        bake = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["load_ms"] = bake;
}

struct Gl {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::string error;
};

Gl& gl() {
    static Gl g = [] {
        Gl out;
        if (!engine::testing::ensureDisplay(out.error))
            return out;
        WindowConfig wc;
        wc.hidden = true;
        wc.vsync = false;
        WindowStatus status;
        out.window = Window::open(wc, status, out.error);
        if (out.window)
            out.renderer = Renderer::create(&Window::glProcAddress, out.error);
        return out;
    }();
    return g;
}

void drawView(benchmark::State& state, const char* name, Vec3 eye, Vec3 lookAt) {
    Gl& g = gl();
    if (!g.renderer) {
        state.SkipWithError(("no renderer: " + g.error).c_str());
        return;
    }
    TempDir dir;
    TestWorld world(dir.path(), 1.0f / 60.0f);
    loadCity(world);
    GameObject& sun = world.create("Sun");
    sun.transform().setEulerAngles({50.0f, -30.0f, 0.0f});
    sun.addComponent<DirectionalLight>();
    GameObject& cam = world.create("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().setPosition(eye);
    cam.transform().setForward(lookAt - eye);
    Camera& camera = cam.addComponent<Camera>();
    camera.farClipPlane = 1000.0f;
    camera.backgroundColor = Color(0.55f, 0.68f, 0.82f, 1.0f);
    world.step();
    g.renderer->render(world.engine());
    if (const char* shots = std::getenv("KARVOSSA_BENCH_SHOTS")) {
        std::string error;
        g.renderer->saveScreenshot(std::string(shots) + "/city_" + name + ".png", error);
    }
    for (auto _ : state) {
        world.step();
        g.renderer->render(world.engine());
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        g.renderer->readPixels(px, w, h);
        benchmark::DoNotOptimize(px.data());
    }
    const RenderStats& s = g.renderer->lastStats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.meshInstances;
    state.counters["culled"] = static_cast<double>(s.culled);
    state.counters["build_ms"] = s.buildMilliseconds;
    state.counters["cpu_ms"] = s.cpuMilliseconds;
    // A software GL (llvmpipe) rasterises inside the GL calls, so cpu_ms holds its drawing too;
    // the goal is on the renderer's own work of building and sorting the frame.
    state.SetLabel(label(s.drawCalls, 30.0, "draw calls") + ", " + label(s.buildMilliseconds, 4.0, "ms to build"));
}

void FrameFromTheStart(benchmark::State& state) {
    drawView(state, "start", {-14.0f, 2.2f, -24.5f}, {-14.0f, 1.4f, -20.0f});
}
void FrameAtAStreetCorner(benchmark::State& state) {
    drawView(state, "corner", {54.0f, 1.7f, -54.0f}, {40.0f, 2.0f, 0.0f});
}
void FrameFromAbove(benchmark::State& state) {
    drawView(state, "above", {0.0f, 260.0f, -420.0f}, {0.0f, 0.0f, 0.0f});
}

BENCHMARK(GenerateKarvossa)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadKarvossaWithWarmNavCache)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadKarvossaColdBake)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(FrameFromTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameAtAStreetCorner)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameFromAbove)->Unit(benchmark::kMillisecond);

} // namespace
