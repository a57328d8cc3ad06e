/*
 * Lets a widget follow the pointer while dragged and glides it back to its starting place on
 * release, unless IsReached is set, which makes the three drag handlers do nothing. returningHome_
 * marks the glide while it runs.
 */
#include "game/business/ui_drag.h"

#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "game/business/dropper.h"

namespace game {

using engine::PointerEventData;
using engine::Vec3;

void UIDrag::start() {
    DefaultPos = transform().position();
}

void UIDrag::OnBeginDrag(const PointerEventData& e) {
    if (IsReached)
        return;
    // Caught again on its way home: the finger has it now.
    engine::tween::killTweensOf(transform());
    // The killed glide no longer gets to its onComplete, so the flag is cleared here.
    returningHome_ = false;
    followPointer(e);
}

void UIDrag::OnDrag(const PointerEventData& e) {
    if (!IsReached)
        followPointer(e);
}

void UIDrag::OnEndDrag(const PointerEventData&) {
    if (IsReached)
        return;
    engine::Ref<UIDrag> self = this;
    engine::tween::move(transform(), DefaultPos, 0.5f)
        .setEase(engine::Ease::Linear)
        .onUpdate([self] {
            // Set from the tween's updates, so it turns true once the glide is moving, not at the
            // release itself.
            if (self)
                self->returningHome_ = true;
        })
        .onComplete([self] {
            if (self)
                self->returningHome_ = false;
        });
}

Vec3 UIDrag::ReturnDefaultPosition() {
    return DefaultPos;
}

Dropper* UIDrag::ReturnDropper() {
    return dropper.get();
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(UIDrag) {
    reflect::Class<UIDrag>("UIDrag")
        .base<Idrag>()
        .field("dropper", &UIDrag::dropper)
        .field("DefaultPos", &UIDrag::DefaultPos);
}

} // namespace game
