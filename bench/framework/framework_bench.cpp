// A frame of the controller scene with 200 components ticked through the game manager's
// frame list.
#include "engine/core/engine.h"
#include "engine/scene/scene_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/update_optimizer.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace engine;

namespace {

// Measures an engine frame in the loaded "Controller" scene while 200 extra components are ticked
// through the game manager's m_TickUpdate list. Each component adds its entry when enabled and
// takes it out when disabled, building an entry from the same object and method both times. With
// no manager instance, both steps do nothing.
struct Ticked : Behaviour, game::IUpdateOptimizer {
    float t = 0;
    void onEnable() override { AddUpdate(); }
    void onDisable() override { RemoveUpdate(); }
    void AddUpdate() override {
        if (auto* gm = game::GameManager::Instance())
            gm->m_TickUpdate = gm->m_TickUpdate + CallbackList::entry(this, &Ticked::TickUpdate);
    }
    void RemoveUpdate() override {
        if (auto* gm = game::GameManager::Instance())
            gm->m_TickUpdate = gm->m_TickUpdate - CallbackList::entry(this, &Ticked::TickUpdate);
    }
    void TickUpdate() override { t += Time::deltaTime(); }
};

void ControllerSceneFrameWith200TickEntries(benchmark::State& state) {
    EngineConfig cfg;
    cfg.paths = Paths::resolve((std::filesystem::temp_directory_path() / "karvossa-bench-framework").string(), {});
    cfg.loadPrefs = false;
    Engine e(cfg);
    SceneManager::of(e).loadScene("Controller");
    // The scene has to be in before the components are made: one enabled without a manager is left
    // out of the list and does not retry.
    SceneManager::of(e).finishPendingNow();
    for (int i = 0; i < 200; ++i)
        e.createObject("ticked").addComponent<Ticked>();
    // Two simulated seconds pass untimed.
    for (int i = 0; i < 120; ++i)
        e.frame(1.0f / 60.0f);
    for (auto _ : state)
        e.frame(1.0f / 60.0f);
    state.counters["tick_entries"] = static_cast<double>(game::GameManager::Instance()->m_TickUpdate.size());
}
BENCHMARK(ControllerSceneFrameWith200TickEntries)->Unit(benchmark::kMillisecond);

} // namespace
