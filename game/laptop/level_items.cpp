/*
 * Builds the preference keys for goods and cash and reads or writes the figures behind them. The
 * stored keys start with the text from levelItemName, so changing that text leaves figures saved
 * under the old key unread.
 */
#include "game/laptop/level_items.h"

#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"

namespace game {

using engine::Prefs;

std::string levelItemName(LevelItems item) {
    switch (item) {
    case LevelItems::Marijuana:
        return "Marijuana";
    }
    // A value without a case becomes its number: 3 gives "3" and the key "3ItemsToBeDelivered".
    return std::to_string(static_cast<int>(item));
}

std::string itemsToBeDeliveredKey(LevelItems item) {
    return levelItemName(item) + "ItemsToBeDelivered";
}

int storedItemsToBeDelivered(LevelItems item) {
    return Prefs::getInt(itemsToBeDeliveredKey(item), 0);
}

void storeItemsToBeDelivered(LevelItems item, int units) {
    Prefs::setInt(itemsToBeDeliveredKey(item), units);
}

std::string userOwnedItemQuantityKey(LevelItems item) {
    return levelItemName(item) + "UserOwnedItemQuantity";
}

int storedCash() {
    return Prefs::getInt("cash", 200);
}

void storeCash(int cash) {
    Prefs::setInt("cash", cash);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(LevelItems) {
    reflect::Enum<LevelItems>("LevelItems", {{"Marijuana", 0}});
}

} // namespace game
