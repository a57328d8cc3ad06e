// ItemDataContainer: a shared list of goods records (an asset). The laptop shop uses two: the
// ordered goods (the laptop's DrugItemInformationHolder and the supplier's OrderedItems) and the
// owned goods (the supplier's PlayerOwnedItems and the customers' PlayerOwnedDrugItems). The
// lists hold the records themselves, so "contains" means the same record, not the same type.
#pragma once

#include "engine/reflect/asset_ref.h"
#include "game/laptop/item_creator.h"

#include <vector>

namespace game {

struct ItemDataContainer {
    std::vector<engine::AssetRef<ItemCreator>> Container;

    bool contains(const ItemCreator* record) const;
};

// Takes the stored carried units back into every record of the list (after a restart).
void restoreUserOwnedItemQuantities(ItemDataContainer* list);

} // namespace game
