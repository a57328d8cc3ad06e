/*
 * Turns clicks on one supplier row into a quantity, a price and a place in the basket's selection.
 * A plus click is tested against the bag capacity, raises the count and, on the first gram, puts
 * the row into the manager's Items; a minus click lowers the count and takes the row out at zero.
 * The basket's sums run over Items, so the row's membership there and its DataAddedToManager flag
 * have to change together.
 */
#include "game/business/drug_item_data.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_items_manager.h"
#include "game/business/drug_music.h"

#include <algorithm>

namespace game {

using engine::Log;
using engine::Ref;

namespace {

// The click clip is held by the order generator, so without one the click is silent and the
// handler simply goes on.
void playClick() {
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        DrugMusic::play(generator->sounds.ClickSound);
}

} // namespace

// Looks the manager up again whenever the stored Ref is empty, which covers a row that started
// before the manager had published itself. Callers still have to test for null.
DrugItemsManager* DrugItemData::basket() {
    if (!manager)
        manager = DrugItemsManager::instance();
    return manager.get();
}

DrugCustomerOrderGenerator* DrugItemData::generator() {
    if (!OrderGenertor)
        OrderGenertor = DrugCustomerOrderGenerator::Instance();
    return OrderGenertor.get();
}

void DrugItemData::start() {
    manager = DrugItemsManager::instance();
    OrderGenertor = DrugCustomerOrderGenerator::Instance();
    // The listeners hold a Ref and test it, so a click that arrives after the row is gone does
    // nothing.
    Ref<DrugItemData> self = this;
    if (LeftBtn)
        LeftBtn->onClick.addListener([self] {
            if (self)
                self->LeftBtnClickDecrement();
        });
    if (RightBtn)
        RightBtn->onClick.addListener([self] {
            if (self)
                self->RightBtnClickIncrement();
        });
    setLabel(ItemNo.get(), std::to_string(count) + "g");
    if (item)
        setLabel(ItemName.get(), drugItemName(item->ItemDrug));
    else
        logMissing(*this, "item", "the row cannot be bought");
    SetBagQuantity();
}

void DrugItemData::RightBtnClickIncrement() {
    playClick();
    DrugItemsManager* m = basket();
    DrugCustomerOrderGenerator* g = generator();
    if (!m || !g) {
        Log::warning("DrugItemData on " + gameObject().path() +
                     ": the basket needs a DrugItemsManager and a DrugCustomerOrderGenerator");
        return;
    }
    // Tested before the count goes up, hence >=. With a capacity of 20, 15 in the bag and 4
    // selected make 19, so one more is taken; at 5 selected the sum is 20 and the panel opens
    // instead.
    if (g->TotalAmountInBag() + m->GetTotalSelectedItem() >= storedBagCapacity()) {
        setShown(m->BagCapacityPanel, true);
        return;
    }
    ++count;
    // The row has to be in Items before SetBagQuantity runs, because the selected total is summed
    // over Items. The flag keeps later grams from entering the row a second time, which would
    // count its quantity double.
    if (count > 0 && !DataAddedToManager) {
        m->Items.push_back(this);
        DataAddedToManager = true;
    }
    SetBagQuantity();
    SetText();
}

void DrugItemData::LeftBtnClickDecrement() {
    playClick();
    if (count == 0)
        return;
    --count;
    SetText();
    SetBagQuantity();
    // At zero the row adds nothing to the sums, so the labels refreshed above are already right
    // before it leaves Items. Clearing the flag lets the next plus click enter it again, at the
    // end of the list.
    if (count <= 0) {
        if (DrugItemsManager* m = basket())
            m->Items.erase(std::remove(m->Items.begin(), m->Items.end(), Ref<DrugItemData>(this)),
                           m->Items.end());
        DataAddedToManager = false;
    }
}

void DrugItemData::SetText() {
    setLabel(ItemNo.get(), std::to_string(count) + "g");
    // The price of the whole row: 3 g at 50 give 150, and a row without a record costs 0. BuyItems
    // charges this stored value, so it must be recalculated whenever count changes.
    totalCash = count * (item ? item->Price : 0);
    setLabel(ItemPrice.get(), std::to_string(totalCash));
    if (DrugItemsManager* m = basket())
        m->GetTotalAmountOfItems();
}

void DrugItemData::SetBagQuantity() {
    DrugItemsManager* m = basket();
    DrugCustomerOrderGenerator* g = generator();
    if (!m || !g)
        return;
    // Shows what the bag would hold after buying: 12 owned and 3 selected show 15.
    setLabel(m->ItemsOwned.get(), std::to_string(g->TotalAmountInBag() + m->GetTotalSelectedItem()));
}

// BuyItems calls this from inside its loop, so a purchase shrinks Items while it is being worked
// through. SetText comes last: with the count at 0 and the row out of Items, both the row's price
// and the page total drop.
void DrugItemData::SetQuantityOfItemZero() {
    count = 0;
    if (DrugItemsManager* m = DrugItemsManager::instance())
        m->Items.erase(std::remove(m->Items.begin(), m->Items.end(), Ref<DrugItemData>(this)),
                       m->Items.end());
    DataAddedToManager = false;
    SetText();
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(DrugItemData) {
    reflect::Class<DrugItemData>("DrugItemData")
        .base<engine::Behaviour>()
        .field("item", &DrugItemData::item)
        .field("LeftBtn", &DrugItemData::LeftBtn)
        .field("RightBtn", &DrugItemData::RightBtn)
        .field("ItemName", &DrugItemData::ItemName)
        .field("ItemNo", &DrugItemData::ItemNo)
        .field("ItemPrice", &DrugItemData::ItemPrice)
        .field("count", &DrugItemData::count)
        .field("totalCash", &DrugItemData::totalCash)
        .field("DataAddedToManager", &DrugItemData::DataAddedToManager)
        .field("OrderGenertor", &DrugItemData::OrderGenertor)
        .field("manager", &DrugItemData::manager)
        .op("LeftBtnClickDecrement", &DrugItemData::LeftBtnClickDecrement)
        .op("RightBtnClickIncrement", &DrugItemData::RightBtnClickIncrement)
        .op("SetBagQuantity", &DrugItemData::SetBagQuantity)
        .op("SetText", &DrugItemData::SetText)
        .op("SetQuantityOfItemZero", &DrugItemData::SetQuantityOfItemZero);
}

} // namespace game
