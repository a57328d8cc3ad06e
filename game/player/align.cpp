/*
 * Passes this object's transform and a marker to the shared align helper.
 */
#include "game/player/align.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "game/framework/qv_methods.h"

namespace game {

using namespace engine;

void Align::AlignTransform(Transform* t) {
    // With no marker, a warning names the object by its path, and the object stays where it is.
    if (!t) {
        Log::warning("Align on '" + gameObject().path() + "': AlignTransform was given no transform");
        return;
    }
    Qv::QvMethods::Align(&transform(), t);
}

KARVOSSA_REFLECT(Align) {
    reflect::Class<Align>("Align").base<Behaviour>().op("AlignTransform", &Align::AlignTransform);
}

} // namespace game
