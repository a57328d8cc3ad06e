/*
 * Runs one catalogue row: the two buttons change count, SetText() derives the total and both
 * labels from it, and the row enters or leaves ItemManager's Items as the count rises from 0 or
 * returns to it. DataAddedToManager mirrors that membership, so the list and the flag have to
 * change together. After a sale ItemManager calls SetQuantityOfItem() to empty the row.
 */
#include "game/laptop/item_data.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/laptop/item_manager.h"

#include <algorithm>
#include <limits>

namespace game {

using engine::Log;
using engine::Ref;

void ItemData::start() {
    // Only the count is written here; the price label keeps its authored text until the first
    // SetText().
    setLabel(ItemNo.get(), std::to_string(count) + "g");
    Ref<ItemData> self = this;
    if (LeftBtn)
        LeftBtn->onClick.addListener([self] {
            if (self)
                self->LeftBtnClickDecrement();
        });
    if (RightBtn)
        RightBtn->onClick.addListener([self] {
            if (self)
                self->RightBtnClickDecrement();
        });
}

void ItemData::SetText() {
    setLabel(ItemNo.get(), std::to_string(count) + "g");
    totalCash = count * Price;
    setLabel(ItemPrice.get(), std::to_string(totalCash));
}

void ItemData::LeftBtnClickDecrement() {
    // Stops the count from going below 0, which would make the total negative.
    if (count == 0)
        return;
    --count;
    SetText();
    if (count == 0)
        leaveSelection();
}

void ItemData::RightBtnClickDecrement() {
    // The total must stay a number the cash can be compared with.
    if (Price > 0 && count >= std::numeric_limits<int>::max() / Price) {
        Log::warning("ItemData on " + gameObject().path() + ": " + std::to_string(count) +
                     " units is as many as one purchase can hold");
        return;
    }
    ++count;
    SetText();
    // Only the press that finds the row unselected goes on to add it; later presses just raise the
    // count, so the row is listed once and keeps its place.
    if (DataAddedToManager)
        return;
    ItemManager* shop = ItemManager::instance();
    // The count has already risen, but the flag stays false, so the next press tries to join the
    // selection again.
    if (!shop) {
        Log::warning("No ItemManager is loaded: the row on " + gameObject().path() + " cannot be selected");
        return;
    }
    shop->Items.push_back(this);
    DataAddedToManager = true;
}

void ItemData::SetQuantityOfItem() {
    count = 0;
    leaveSelection();
    SetText();
}

void ItemData::leaveSelection() {
    // Removes every entry for this row, and does nothing if it is not listed. The flag is cleared
    // even when no shop is loaded, so a later plus press can add the row again.
    if (ItemManager* shop = ItemManager::instance())
        shop->Items.erase(std::remove(shop->Items.begin(), shop->Items.end(), Ref<ItemData>(this)),
                          shop->Items.end());
    DataAddedToManager = false;
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(ItemData) {
    reflect::Class<ItemData>("ItemData")
        .base<engine::Behaviour>()
        .field("item", &ItemData::item)
        .field("Price", &ItemData::Price)
        .field("LeftBtn", &ItemData::LeftBtn)
        .field("RightBtn", &ItemData::RightBtn)
        .field("ItemNo", &ItemData::ItemNo)
        .field("ItemPrice", &ItemData::ItemPrice)
        .field("count", &ItemData::count)
        .field("totalCash", &ItemData::totalCash)
        .field("DataAddedToManager", &ItemData::DataAddedToManager)
        .op("LeftBtnClickDecrement", &ItemData::LeftBtnClickDecrement)
        .op("RightBtnClickDecrement", &ItemData::RightBtnClickDecrement)
        .op("SetText", &ItemData::SetText)
        .op("SetQuantityOfItem", &ItemData::SetQuantityOfItem);
}

} // namespace game
