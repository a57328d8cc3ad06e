// Interface timings: 500 live tweens per frame (goal: at most 0.1 ms) and hit-testing over
// 2,000 elements (goal: at most 0.05 ms per test).
#include "engine/core/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_world.h"

#include <benchmark/benchmark.h>

using namespace engine;

static void TweensPerFrame500(benchmark::State& state) {
    testing::TestWorld w;
    // Even items fade and odd ones move, 250 of each. The fades' last argument runs from 1.0 to
    // 1.498, so they drift out of step instead of all turning round in the same frame.
    for (int i = 0; i < 500; ++i) {
        GameObject& g = w.create("Item" + std::to_string(i));
        FadeGroup& group = g.addComponent<FadeGroup>();
        if (i % 2 == 0)
            tween::fade(group, 0.0f, 1.0f + 0.001f * static_cast<float>(i)).setLoops(-1, LoopType::Yoyo);
        else
            tween::localMove(g.transform(), {100, 50, 0}, 2.0f).setLoops(-1, LoopType::Restart);
    }
    w.step(); // the tweens made before the frame start moving in it
    TweenSystem& tweens = w->subsystem<TweenSystem>();
    // Calls the tween system directly, so the rest of the engine's frame stays out of the timing.
    for (auto _ : state)
        tweens.afterRoutines();
    state.counters["tweens"] = static_cast<double>(tweens.activeCount());
    state.SetLabel("goal: <= 0.1 ms per frame");
}
BENCHMARK(TweensPerFrame500)->Unit(benchmark::kMicrosecond);

namespace {
// Lays the cells out in rows of 50, so 2,000 make 40 rows. Item 73 is column 23 of row 1, at x =
// 23 * 25 - 600 = -25 and y = 17 - 340 = -323. The 25 by 17 pitch is smaller than the 30 by 20
// size delta, so neighbours overlap and a point can lie in several cells.
GameObject& grid(testing::TestWorld& w, int count) {
    GameObject& canvas = w.create("Canvas");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    for (int i = 0; i < count; ++i) {
        GameObject& g = w.create("Cell", &canvas);
        auto& rt = g.addComponent<RectTransform>();
        rt.setSizeDelta({30, 20});
        rt.setAnchoredPosition(
            {static_cast<float>(i % 50) * 25.0f - 600.0f, static_cast<float>(i / 50) * 17.0f - 340.0f});
        g.addComponent<Image>();
    }
    return canvas;
}
} // namespace

static void HitTest2000(benchmark::State& state) {
    testing::TestWorld w;
    grid(w, 2000);
    UiSystem& ui = w->subsystem<UiSystem>();
    // Gathers the draw order before the timing starts, so the loop measures the hit test alone.
    ui.drawOrder();
    float x = 0;
    for (auto _ : state) {
        // Sweeps the point in steps of 7.3 and restarts at 3 after passing 1270, with y rising
        // slightly alongside, so successive tests land on different cells.
        x = x > 1270 ? 3 : x + 7.3f;
        benchmark::DoNotOptimize(ui.raycast({x, 360.0f + 0.1f * x}));
    }
    state.SetLabel("goal: <= 0.05 ms per test");
}
BENCHMARK(HitTest2000)->Unit(benchmark::kMicrosecond);

// The first hit test of a frame also gathers the elements in draw order.
static void HitTest2000WithOrderRebuild(benchmark::State& state) {
    testing::TestWorld w;
    grid(w, 2000);
    UiSystem& ui = w->subsystem<UiSystem>();
    for (auto _ : state) {
        // Dirtied in each iteration, so no test can reuse the order gathered by the previous one.
        ui.markOrderDirty();
        benchmark::DoNotOptimize(ui.raycast({640, 360}));
    }
}
BENCHMARK(HitTest2000WithOrderRebuild)->Unit(benchmark::kMicrosecond);
