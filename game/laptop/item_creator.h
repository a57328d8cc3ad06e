// ItemCreator: one goods record of the laptop shop, a shared asset
// (content/assets/laptop/*.asset.json): the goods type, its picture, how many units a customer
// wants and how many the player carries. Every holder (a customer button, the ordered and owned
// lists) points at the same record, so a change through one is seen through all.
//
// The carried units are kept in the preference store as well (level_items.h); change them with
// setUserOwnedItemQuantity, which writes both, and restoreUserOwnedItemQuantity takes the stored
// figure back after a restart.
#pragma once

#include "game/laptop/level_items.h"

#include <string>

namespace game {

struct ItemCreator {
    int QuantityOfItemCustomerWants = 1;
    LevelItems drugType = LevelItems::Marijuana;
    std::string Image; // a sprite name
    int UserOwnedItemQuantity = 0;
};

void setUserOwnedItemQuantity(ItemCreator& item, int units);
// The stored figure of the record's type, when there is one; the live value stays otherwise.
void restoreUserOwnedItemQuantity(ItemCreator& item);

} // namespace game
