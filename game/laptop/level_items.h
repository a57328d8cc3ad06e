// The laptop shop's goods: their types, and the two stored figures kept per type beside each
// other in the preference store, so that paid goods survive a restart. The goods counter
// ("MarijuanaItemsToBeDelivered") holds units bought and not yet collected at the supplier; the
// owned figure ("MarijuanaUserOwnedItemQuantity") holds units collected and not yet handed over.
// Both are written in the same frame as the change that moves goods, and the store writes a
// frame's changes in one atomic save, so a unit is never in both figures or in neither.
#pragma once

#include <string>

namespace game {

enum class LevelItems { Marijuana = 0 };

// The enumerator's name, as every label and stored key shows it.
std::string levelItemName(LevelItems item);

// "MarijuanaItemsToBeDelivered": the goods counter of a type.
std::string itemsToBeDeliveredKey(LevelItems item);
int storedItemsToBeDelivered(LevelItems item);
void storeItemsToBeDelivered(LevelItems item, int units);

// "MarijuanaUserOwnedItemQuantity": the units of a type the player carries.
std::string userOwnedItemQuantityKey(LevelItems item);

// The cash the laptop and the phone business share: "cash", 200 when it was never stored.
int storedCash();
void storeCash(int cash);

} // namespace game
