#include "game/business/drug_customer_collect_item.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/collider_2d.h"
#include "game/business/ui_drag.h"

namespace game {

using engine::Ref;

void DrugCustomerCollectItem::onTriggerEnter2D(engine::Collider2D& other) {
    auto* drag = other.gameObject().getComponent<UIDrag>();
    // A row that has been handed over already is locked, and one gliding home after a release
    // elsewhere only passes by.
    if (!drag || drag->IsReached || drag->returningHome())
        return;
    DragItem = drag;
    BagItem = other.gameObject().getComponent<bagItems>();
    drag->IsReached = true;
    // Each drop raises the event with its own row, even when a second row arrives while the
    // first is still on its way back.
    Ref<DrugCustomerCollectItem> self = this;
    Ref<Idrag> dragged = drag;
    Ref<bagItems> row = BagItem;
    engine::tween::move(drag->transform(), drag->ReturnDefaultPosition(), 0.3f)
        .setDelay(0.2f)
        .onComplete([self, dragged, row] {
            if (!self)
                return;
            self->OnDropItem.invoke(row);
            if (self->DragItem == dragged)
                self->DragItem = nullptr;
        });
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(DrugCustomerCollectItem) {
    reflect::Class<DrugCustomerCollectItem>("DrugCustomerCollectItem")
        .base<Dropper>()
        .field("BagItem", &DrugCustomerCollectItem::BagItem)
        .field("OnDropItem", &DrugCustomerCollectItem::OnDropItem);
}

} // namespace game
