// Frame cost at 1280×720, drawn by the renderer in a hidden window (Xvfb is started when there
// is no display): the main menu and the HUD (goal: at most 10 draw calls), and a city of some
// 2,400 shapes with figures (goal: at most 30 draw calls and 4 ms of CPU per frame to build
// and submit it). Prints the frame time, the draw calls and the CPU time.
// KARVOSSA_BENCH_SHOTS=DIR also writes one screenshot of each screen there.
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/city_fixture.h"
#include "tests/engine/render/ui_fixtures.h"
#include "tests/support/test_world.h"
#include "tests/support/virtual_display.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace engine;

struct Gl {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::string error;
};

Gl& gl() {
    static Gl g = [] {
        Gl out;
        if (!testing::ensureDisplay(out.error))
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

void drawScreen(benchmark::State& state, const char* name, void (*build)(Engine&), int drawCallGoal,
                double cpuGoalMs) {
    Gl& g = gl();
    if (!g.renderer) {
        state.SkipWithError(("no renderer: " + g.error).c_str());
        return;
    }
    testing::TestWorld world;
    build(world.engine());
    world.step();
    g.renderer->render(world.engine());
    if (const char* dir = std::getenv("KARVOSSA_BENCH_SHOTS")) {
        std::string error;
        if (!g.renderer->saveScreenshot(std::string(dir) + "/" + name + ".png", error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    for (auto _ : state) {
        world.step();
        g.renderer->render(world.engine());
        // Reading one pixel waits for the GPU, so the figure includes the drawing itself.
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        g.renderer->readPixels(px, w, h);
        benchmark::DoNotOptimize(px.data());
    }
    const RenderStats& s = g.renderer->lastStats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["ui_quads"] = s.uiQuads;
    state.counters["instances"] = s.meshInstances;
    state.counters["culled"] = static_cast<double>(s.culled);
    state.counters["cpu_ms"] = s.cpuMilliseconds;
    state.counters["build_ms"] = s.buildMilliseconds;
    std::string label = std::string(s.drawCalls <= drawCallGoal ? "within" : "OVER") + " the goal of " +
                        std::to_string(drawCallGoal) + " draw calls";
    if (cpuGoalMs > 0.0)
        // A software GL (llvmpipe) rasterises inside the GL calls, so cpu_ms holds its drawing
        // too; the goal is on the renderer's own work of building and sorting the frame.
        label += std::string(s.buildMilliseconds <= cpuGoalMs ? ", within" : ", OVER") + " the goal of " +
                 std::to_string(static_cast<int>(cpuGoalMs)) + " ms of CPU to build the frame";
    state.SetLabel(label);
}

void MainMenu1280x720(benchmark::State& state) {
    drawScreen(
        state, "main_menu", [](Engine& e) { testing::buildMainMenu(e); }, 10, 0.0);
}
void Hud1280x720(benchmark::State& state) {
    drawScreen(
        state, "hud", [](Engine& e) { testing::buildHud(e, 70.0f); }, 10, 0.0);
}
void City1280x720(benchmark::State& state) {
    drawScreen(
        state, "city", [](Engine& e) { testing::buildCity(e); }, 30, 4.0);
}

BENCHMARK(MainMenu1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(Hud1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(City1280x720)->Unit(benchmark::kMillisecond);

} // namespace
