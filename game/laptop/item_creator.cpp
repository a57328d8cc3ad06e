/*
 * Keeps a goods record's carried units in step with the preference store, under a key made from
 * the goods type, so records of one type share one stored figure.
 */
#include "game/laptop/item_creator.h"

#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"

namespace game {

using engine::Prefs;

void setUserOwnedItemQuantity(ItemCreator& item, int units) {
    item.UserOwnedItemQuantity = units;
    Prefs::setInt(userOwnedItemQuantityKey(item.drugType), units);
}

void restoreUserOwnedItemQuantity(ItemCreator& item) {
    const std::string key = userOwnedItemQuantityKey(item.drugType);
    // Without this test a type never stored would lose the amount authored in its record; a stored
    // 0 does count and replaces it.
    if (Prefs::hasKey(key))
        item.UserOwnedItemQuantity = Prefs::getInt(key);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(ItemCreator) {
    reflect::Record<ItemCreator>("ItemCreator")
        .field("QuantityOfItemCustomerWants", &ItemCreator::QuantityOfItemCustomerWants)
        .field("drugType", &ItemCreator::drugType)
        .field("Image", &ItemCreator::Image)
        .field("UserOwnedItemQuantity", &ItemCreator::UserOwnedItemQuantity);
}

} // namespace game
