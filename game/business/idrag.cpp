/*
 * Begin and drag events both go through followPointer, which places the element at the pointer's
 * own position with z at 0, so no grab offset is kept. The two query methods give neutral
 * defaults, the origin and null, for derived classes to override.
 */
#include "game/business/idrag.h"

#include "engine/reflect/reflect.h"

namespace game {

using engine::PointerEventData;
using engine::Vec3;

void Idrag::followPointer(const PointerEventData& e) {
    transform().setPosition(Vec3(e.position.x, e.position.y, 0.0f));
}

void Idrag::OnBeginDrag(const PointerEventData& e) {
    followPointer(e);
}

void Idrag::OnDrag(const PointerEventData& e) {
    followPointer(e);
}

void Idrag::OnEndDrag(const PointerEventData&) {}

Vec3 Idrag::ReturnDefaultPosition() {
    return Vec3(0.0f);
}

Dropper* Idrag::ReturnDropper() {
    return nullptr;
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(Idrag) {
    reflect::Class<Idrag>("Idrag").base<engine::Behaviour>().field("IsReached", &Idrag::IsReached);
}

} // namespace game
