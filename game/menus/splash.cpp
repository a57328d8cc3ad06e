/*
 * Waits on the splash scene in a routine, then replaces it with the main menu.
 */
#include "game/menus/splash.h"

#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"

namespace game {

using namespace engine;

void Splash::start() { startRoutine(toMainMenu()); }

Routine Splash::toMainMenu() {
    // Suspends only this routine; frames continue meanwhile.
    co_await waitSeconds(10.0f);
    SceneManager::instance().loadScene("MainMenu", LoadSceneMode::Single);
}

KARVOSSA_REFLECT(Splash) {
    reflect::Class<Splash>("Splash").base<Behaviour>();
}

} // namespace game
