/*
 * Loads a scene while a panel shows the progress. Requests arrive through LoadingScreen on an
 * instance or through loadThroughScreen, which finds the registered one, and both start the
 * LoadScene routine on that instance.
 */
#include "game/menus/loading.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/framework/ui_manager.h"

namespace game {

using namespace engine;

Ref<Loading> Loading::s_instance;

Loading* Loading::Instance() { return s_instance.get(); }

// Each menu scene brings its own loading screen; the first live one serves every request.
void Loading::awake() {
    if (!s_instance)
        s_instance = this;
}

// Only the registered screen clears the place, so destroying a spare one does not unregister the
// one in use.
void Loading::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
}

// The name is taken by value because the routine outlives the call that started it. Time scale
// goes back to 1 first, so a paused or slowed game does not carry that into the next scene.
Routine Loading::LoadScene(std::string scene) {
    Time::setTimeScale(1.0f);
    if (GameObject* panel = loading.get())
        panel->setActive(true);
    operation = SceneManager::instance().loadSceneAsync(scene, LoadSceneMode::Single);
    if (!operation)
        co_return;
    // A failed load also ends the loop; waiting for isDone alone could go on forever.
    while (!operation->isDone() && !operation->failed()) {
        showLoadingBar(loadingSlider.get(), loadingText.get(), operation->progress());
        co_await nextFrame();
    }
}

void Loading::LoadingScreen(std::string str) { startRoutine(LoadScene(std::move(str))); }

void Loading::loadThroughScreen(const std::string& scene, const std::string& caller) {
    if (Loading* l = Instance()) {
        l->startRoutine(l->LoadScene(scene));
        return;
    }
    Log::error(caller + ": no loading screen in this scene; \"" + scene + "\" is not loaded");
}

KARVOSSA_REFLECT(Loading) {
    reflect::Class<Loading>("Loading")
        .base<Behaviour>()
        .field("loading", &Loading::loading)
        .field("loadingSlider", &Loading::loadingSlider)
        .field("loadingText", &Loading::loadingText)
        .op("LoadingScreen", &Loading::LoadingScreen);
}

} // namespace game
