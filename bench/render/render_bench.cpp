// Frame cost of the interface at 1280×720: the main menu and the HUD, built and drawn by the
// renderer in a hidden window (Xvfb is started when there is no display). Prints the frame
// time and the draw calls; the interface's goal is at most 10 draw calls.
// KARVOSSA_BENCH_SHOTS=DIR also writes one screenshot of each screen there.
#include "engine/core/log.h"
#include "engine/platform/virtual_display.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/ui_fixtures.h"
#include "tests/support/test_world.h"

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
        if (!ensureDisplay(out.error))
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

void drawScreen(benchmark::State& state, const char* name, void (*build)(Engine&)) {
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
    state.counters["cpu_ms"] = s.cpuMilliseconds;
    state.SetLabel(std::string(s.drawCalls <= 10 ? "within" : "OVER") + " the goal of 10 draw calls");
}

void MainMenu1280x720(benchmark::State& state) {
    drawScreen(state, "main_menu", [](Engine& e) { testing::buildMainMenu(e); });
}
void Hud1280x720(benchmark::State& state) {
    drawScreen(state, "hud", [](Engine& e) { testing::buildHud(e, 70.0f); });
}

BENCHMARK(MainMenu1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(Hud1280x720)->Unit(benchmark::kMillisecond);

} // namespace
