/*
 * Logs from inside the pointer-enter handler, using only the owning object's name; the event data
 * is ignored and reflection adds no fields of its own.
 */
#include "game/business/ipointer_enter.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

namespace game {

using engine::PointerEventData;

void IpointerEnter::onPointerEnter(const PointerEventData&) {
    engine::Log::info(gameObject().name);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(IpointerEnter) {
    reflect::Class<IpointerEnter>("IpointerEnter").base<engine::Behaviour>();
}

} // namespace game
