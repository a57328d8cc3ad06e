/*
 * Sells the selected catalogue rows for the shared cash. BuyItems() drops dead rows, reads the
 * cash again and offers each remaining row to sell(), which raises the goods counter, stores the
 * reduced cash and resets the row. Money is a working copy of the stored cash, so it has to be
 * refreshed before it is compared and stored after it changes.
 */
#include "game/laptop/item_manager.h"

#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/laptop/level_items.h"

#include <algorithm>

namespace game {

using engine::Log;
using engine::Ref;

Ref<ItemManager> ItemManager::s_instance;

ItemManager* ItemManager::instance() {
    return s_instance.get();
}

void ItemManager::awake() {
    if (!s_instance)
        s_instance = this;
    Money = storedCash();
    SetCash(Money);
}

void ItemManager::onEnable() {
    // The phone business may have spent or earned since the shop was last shown.
    refreshCash();
}

void ItemManager::refreshCash() {
    Money = storedCash();
    SetCash(Money);
}

void ItemManager::start() {
    if (!BuyBtn) {
        logMissing(*this, "BuyBtn", "nothing can be bought");
        return;
    }
    Ref<ItemManager> self = this;
    BuyBtn->onClick.addListener([self] {
        if (self)
            self->BuyItems();
    });
}

void ItemManager::BuyItems() {
    // Rows that went away with their screen are no longer part of the selection.
    Items.erase(std::remove_if(Items.begin(), Items.end(), [](const Ref<ItemData>& r) { return !r; }),
                Items.end());
    // Cash spent elsewhere while the shop stayed open would otherwise be written back by the first
    // sale.
    refreshCash();
    if (Items.empty()) {
        Log::info("None Item Selected");
        setShown(NotEnoughPanel, true);
        return;
    }
    // The rows as they stand when the button is pressed; selling one takes it out of Items.
    const std::vector<Ref<ItemData>> selected = Items;
    // A refused row does not end the loop. With 500 in cash and rows of 300, 250 and 100, the
    // first is sold, the second is refused at 200 left, and the third is sold, leaving 100.
    // Refused rows stay selected with their quantities.
    for (const Ref<ItemData>& row : selected)
        if (row && !sell(*row))
            Log::info("NotEnoughCash");
}

bool ItemManager::sell(ItemData& row) {
    // Selling at a negative total would add cash. The result is true because false stands for too
    // little cash, which BuyItems() logs.
    if (row.totalCash < 0) {
        Log::warning("ItemData on " + row.gameObject().path() + ": the price " + std::to_string(row.Price) +
                     " is below 0; the row is not sold");
        return true;
    }
    // The cash must exceed the total: a row of 200 is refused at 200 in cash, so a purchase never
    // brings Money down to 0.
    if (row.totalCash >= Money)
        return false;
    const int units = row.count;
    // Adds to what already waits for this type: 3 waiting and 2 bought are stored as 5.
    storeItemsToBeDelivered(row.item, storedItemsToBeDelivered(row.item) + units);
    Log::info(itemsToBeDeliveredKey(row.item) + std::to_string(units));
    setShown(ConfirmPanel, true);
    Money -= row.totalCash;
    storeCash(Money);
    SetCash(Money);
    // Has to follow the payment, since it sets the row's count and total to 0. It also takes the
    // row out of Items, which is why BuyItems() walks a copy.
    row.SetQuantityOfItem();
    return true;
}

void ItemManager::SetCash(int cash) {
    setLabel(PlayerCash.get(), std::to_string(cash));
}

void ItemManager::GetItems() {
    for (const auto& child : gameObject().children()) {
        auto* row = child->getComponent<ItemData>();
        if (!row || std::find(Items.begin(), Items.end(), Ref<ItemData>(row)) != Items.end())
            continue;
        Items.push_back(row);
        // Set along with the list entry, so the row's plus button does not add it a second time.
        row->DataAddedToManager = true;
    }
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(ItemManager) {
    reflect::Class<ItemManager>("ItemManager")
        .base<engine::Behaviour>()
        .field("BuyBtn", &ItemManager::BuyBtn)
        .field("ConfirmPanel", &ItemManager::ConfirmPanel)
        .field("NotEnoughPanel", &ItemManager::NotEnoughPanel)
        .field("Items", &ItemManager::Items)
        .field("PlayerCash", &ItemManager::PlayerCash)
        .field("Money", &ItemManager::Money)
        .op("BuyItems", &ItemManager::BuyItems)
        .op("SetCash", &ItemManager::SetCash)
        .op("GetItems", &ItemManager::GetItems);
}

} // namespace game
