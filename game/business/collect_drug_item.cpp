/*
 * Narrows the base drop zone to elements that name this very zone through ReturnDropper(); an
 * accepted one is then settled by the base's take().
 */
#include "game/business/collect_drug_item.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/collider_2d.h"
#include "game/business/idrag.h"

namespace game {

void CollectDrugItem::onTriggerEnter2D(engine::Collider2D& other) {
    if (DragItem)
        return;
    Idrag* element = other.gameObject().getComponent<Idrag>();
    if (!element || element->returningHome())
        return;
    // An element without a zone of its own returns null here, so it is refused as well.
    if (element->ReturnDropper() != this) {
        DragItem = nullptr;
        return;
    }
    take(*element);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(CollectDrugItem) {
    reflect::Class<CollectDrugItem>("CollectDrugItem").base<Dropper>();
}

} // namespace game
