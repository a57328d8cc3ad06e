#include "game/laptop/customer_collect_drug_item.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/collider_2d.h"
#include "game/business/ui_drag.h"

namespace game {

using engine::Ref;

void CustomerCollectDrugItem::onTriggerEnter2D(engine::Collider2D& other) {
    auto* drag = other.gameObject().getComponent<UIDrag>();
    // A row already on its way back from a drop, or gliding home after a release elsewhere,
    // only passes by: counting it would hand over a unit the player never dropped.
    if (!drag || drag->IsReached || drag->returningHome())
        return;
    DragItem = drag;
    drag->IsReached = true;
    Ref<CustomerCollectDrugItem> self = this;
    Ref<UIDrag> dragged = drag;
    engine::tween::move(drag->transform(), drag->ReturnDefaultPosition(), 0.3f)
        .setDelay(0.2f)
        .onComplete([self, dragged] {
            if (!self)
                return;
            self->OnDrop.invoke();
            if (dragged)
                dragged->IsReached = false;
            if (self->DragItem == dragged)
                self->DragItem = nullptr;
        });
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(CustomerCollectDrugItem) {
    reflect::Class<CustomerCollectDrugItem>("CustomerCollectDrugItem").base<Dropper>();
}

} // namespace game
