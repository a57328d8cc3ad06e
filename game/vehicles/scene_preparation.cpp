/*
 * Makes two scene changes from awake: one activates a referenced object, or logs a warning when
 * there is none, and the other asks the engine to destroy the object it sits on.
 */
#include "game/vehicles/scene_preparation.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void CityActivator::awake() {
    if (GameObject* env = Env.get())
        env->setActive(true);
    else
        Log::warning("CityActivator on " + gameObject().path() + ": no environment (Env) to switch on");
}

void DestroyCamera::awake() {
    // Passes the object rather than this component, so whatever else sits on it goes too.
    gameObject().engine().destroy(&gameObject());
}

KARVOSSA_REFLECT(CityActivator) {
    reflect::Class<CityActivator>("CityActivator").base<Behaviour>().field("Env", &CityActivator::Env);
}

KARVOSSA_REFLECT(DestroyCamera) {
    reflect::Class<DestroyCamera>("DestroyCamera").base<Behaviour>();
}

} // namespace game
