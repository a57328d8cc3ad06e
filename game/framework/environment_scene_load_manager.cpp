/*
 * Loads a scene on top of the running level and starts the level's activities afterwards. start
 * leads through Init to loadRoutine, which shows the panel, follows the load frame by frame, waits
 * for the game manager and calls InitActivities. LoadScene sends a scene of the caller's choice
 * down the same path.
 */
#include "game/framework/environment_scene_load_manager.h"

#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"
#include "game/framework/activity_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"
#include "game/framework/ui_manager.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

namespace game {

using namespace engine;

CallbackList EnvironmentSceneLoadManager::initi;

Ref<EnvironmentSceneLoadManager> EnvironmentSceneLoadManager::s_instance;

EnvironmentSceneLoadManager* EnvironmentSceneLoadManager::Instance() {
    return registeredOrFound(s_instance);
}

void EnvironmentSceneLoadManager::awake() {
    // The first loader to awake keeps the place.
    if (!s_instance)
        s_instance = this;
}

void EnvironmentSceneLoadManager::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void EnvironmentSceneLoadManager::start() {
    Init();
}

void EnvironmentSceneLoadManager::Init() {
    // This lookup searches no scene, so it finds the manager only after that one's awake has
    // registered it.
    activityManager = ActivityManager::Instance();
    startRoutine(loadRoutine("Controller"));
}

void EnvironmentSceneLoadManager::LoadScene(std::string str) {
    startRoutine(loadRoutine(std::move(str)));
}

void EnvironmentSceneLoadManager::InitActivities() {
    // The activity is switched on before the callbacks run, so they can already rely on the
    // manager's current activity.
    if (ActivityManager* am = activityManager.get())
        am->Init();
    if (!initi.empty())
        initi.invoke();
}

Routine EnvironmentSceneLoadManager::loadRoutine(std::string scene) {
    // A finished or failed mission leaves the time scale at zero; without this the next level
    // would begin frozen.
    Time::setTimeScale(1.0f);
    if (GameObject* l = Loading.get())
        l->setActive(true);
    operation = SceneManager::instance().loadSceneAsync(scene, LoadSceneMode::Additive);
    if (!operation)
        co_return;
    while (!operation->isDone() && !operation->failed()) {
        showLoadingBar(loadingSlider.get(), loadingText.get(), operation->progress());
        co_await nextFrame();
    }
    // The loop can end before a full value was drawn, so the bar is filled here.
    showLoadingBar(loadingSlider.get(), loadingText.get(), 1.0f);
    // An activity skips placing the player and setting the traffic when there is no game manager,
    // so the activities must not start before it exists.
    while (!GameManager::Instance())
        co_await nextFrame();
    InitActivities();
    // Hidden last, so that the player is placed while the panel still covers the view.
    if (GameObject* l = Loading.get())
        l->setActive(false);
}

KARVOSSA_REFLECT(EnvironmentSceneLoadManager) {
    reflect::Class<EnvironmentSceneLoadManager>("EnvironmentSceneLoadManager")
        .base<Behaviour>()
        .field("Loading", &EnvironmentSceneLoadManager::Loading)
        .field("loadingSlider", &EnvironmentSceneLoadManager::loadingSlider)
        .field("loadingText", &EnvironmentSceneLoadManager::loadingText)
        .field("activityManager", &EnvironmentSceneLoadManager::activityManager)
        .op("Init", &EnvironmentSceneLoadManager::Init)
        .op("LoadScene", &EnvironmentSceneLoadManager::LoadScene)
        .op("InitActivities", &EnvironmentSceneLoadManager::InitActivities);
}

} // namespace game
