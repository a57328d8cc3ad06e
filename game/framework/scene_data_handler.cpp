/*
 * Turns an activity number into a scene name and keeps one table of those names alive across
 * scenes. The first handler to wake registers itself and is marked persistent; the static lookup
 * finds the live handler and passes the number to sceneFor. A failure at either step is logged and
 * comes back as an empty optional, so callers must test the result.
 */
#include "game/framework/scene_data_handler.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "game/framework/instance.h"

namespace game {

using namespace engine;

Ref<SceneDataHandler> SceneDataHandler::s_instance;

SceneDataHandler* SceneDataHandler::Instance() {
    return registeredOrFound(s_instance);
}

void SceneDataHandler::awake() {
    // The early return keeps a surplus copy from taking over s_instance or being marked
    // persistent.
    if (SceneDataHandler* live = s_instance.get(); live && live != this) {
        gameObject().engine().destroy(&gameObject());
        return;
    }
    s_instance = this;
    gameObject().engine().markPersistent(gameObject());
}

void SceneDataHandler::onDestroy() {
    // A surplus copy is destroyed too, and must not clear the reference to the registered handler.
    if (s_instance.get() == this)
        s_instance = nullptr;
}

std::optional<std::string> SceneDataHandler::sceneFor(int activity, const std::string& caller) const {
    // With three entries, 0 to 2 are in range, while 3 and -1 are refused, as is an entry whose
    // name is empty. The sign is tested before the cast, which would turn -1 into a huge index.
    if (activity < 0 || activity >= static_cast<int>(scenesData.size()) ||
        scenesData[static_cast<std::size_t>(activity)].SceneName.empty()) {
        Log::error(caller + ": the activity scene table has no scene for activity " +
                   std::to_string(activity) + "; nothing is loaded");
        return std::nullopt;
    }
    return scenesData[static_cast<std::size_t>(activity)].SceneName;
}

std::optional<std::string> SceneDataHandler::lookup(int activity, const std::string& caller) {
    SceneDataHandler* h = Instance();
    if (!h) {
        Log::error(caller + ": there is no activity scene table (SceneDataHandler); nothing is loaded");
        return std::nullopt;
    }
    return h->sceneFor(activity, caller);
}

KARVOSSA_REFLECT(SceneDataHandler) {
    reflect::Record<SceneData>("SceneData").field("SceneName", &SceneData::SceneName);
    reflect::Class<SceneDataHandler>("SceneDataHandler")
        .base<Behaviour>()
        .field("scenesData", &SceneDataHandler::scenesData);
}

} // namespace game
