/*
 * Registers the goods row with the reflection system, so that its picture, name, quantity and
 * purchase record can be reached by field name.
 */
#include "game/business/bag_items.h"

#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"

namespace game {

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(bagItems) {
    reflect::Class<bagItems>("bagItems")
        .base<engine::Behaviour>()
        .field("ItemImage", &bagItems::ItemImage)
        .field("ItemName", &bagItems::ItemName)
        .field("ItemQuantity", &bagItems::ItemQuantity)
        .field("order", &bagItems::order);
}

} // namespace game
