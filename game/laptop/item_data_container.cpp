/*
 * Searches a shared list of goods records by identity and restores the carried units of its
 * records from the preference store, skipping empty entries.
 */
#include "game/laptop/item_data_container.h"

#include "engine/reflect/reflect.h"

namespace game {

bool ItemDataContainer::contains(const ItemCreator* record) const {
    // Pointers are compared, so another record of the same goods type does not match.
    for (const auto& entry : Container)
        if (entry.get() == record)
            return true;
    return false;
}

void restoreUserOwnedItemQuantities(ItemDataContainer* list) {
    if (!list)
        return;
    for (auto& entry : list->Container)
        if (entry)
            restoreUserOwnedItemQuantity(*entry);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(ItemDataContainer) {
    reflect::Record<ItemDataContainer>("ItemDataContainer").field("Container", &ItemDataContainer::Container);
}

} // namespace game
