/*
 * Keeps the selected rows, adds up their quantities and prices, and pays for them row by row. Rows
 * enter and leave Items themselves as their counts change; BuyItems then charges a row, hands it
 * to the order generator and has it reset, which takes it out of Items. The cash lives in the
 * prefs, and Money is a working copy, loaded when a purchase starts and written back after a row
 * is paid.
 */
#include "game/business/drug_items_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_item_data.h"
#include "game/business/drug_supplier_manager.h"
#include "game/business/profit_controller.h"

#include <algorithm>

namespace game {

using engine::Log;
using engine::Prefs;
using engine::Ref;

// Falls back to 20 without storing it. The key has to stay spelled as it is, or the stored
// capacity would no longer be found.
int storedBagCapacity() {
    return Prefs::getInt("BagCapicity", 20);
}

Ref<DrugItemsManager> DrugItemsManager::s_instance;

DrugItemsManager* DrugItemsManager::instance() {
    return s_instance.get();
}

void DrugItemsManager::awake() {
    if (!s_instance)
        s_instance = this;
    // TotalItems shows the capacity, not a number of goods. It is filled in once here, so a
    // capacity stored later does not reach the label through this class.
    setLabel(TotalItems.get(), std::to_string(storedBagCapacity()));
}

void DrugItemsManager::onEnable() {
    if (DrugCustomerOrderGenerator* g = DrugCustomerOrderGenerator::Instance())
        setLabel(ItemsOwned.get(), std::to_string(g->TotalAmountInBag()));
}

void DrugItemsManager::start() {
    if (!BuyBtn) {
        logMissing(*this, "BuyBtn", "nothing can be bought");
        return;
    }
    Ref<DrugItemsManager> self = this;
    BuyBtn->onClick.addListener([self] {
        if (self)
            self->BuyItems();
    });
}

void DrugItemsManager::BuyItems() {
    // Rows that went away with their screen are no longer part of the selection.
    Items.erase(std::remove_if(Items.begin(), Items.end(), [](const Ref<DrugItemData>& r) { return !r; }),
                Items.end());
    // Counted after the sweep, so a selection made up of vanished rows counts as empty and leaves
    // the stored cash untouched.
    const std::size_t selected = Items.size();
    Money = Prefs::getInt("cash");
    if (selected == 0) {
        Log::info("None Item Selected");
        setShown(NotEnoughPanel, true);
        return;
    }
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    for (std::size_t i = 0; i < selected && !Items.empty(); ++i) {
        // A bought row erases itself from Items in SetQuantityOfItemZero, which moves the next row
        // to the front; an iterator kept across that call would be invalid. The sweep above is why
        // the Ref is used untested.
        DrugItemData* row = Items.front().get();
        if (row->totalCash < Money) {
            setShown(ConfirmPanel, true);
            // With 500 in cash and a row of 150, Money and the stored cash become 350, and the
            // next row is tested against 350.
            Money -= row->totalCash;
            Prefs::setInt("cash", Money);
            SetCash(Money);
            if (generator)
                generator->BuySupplies(row);
            else
                Log::warning("No DrugCustomerOrderGenerator is loaded: the paid goods have nowhere to go");
            // Comes after the charge and BuySupplies, because it sets the row's count and
            // totalCash to 0.
            row->SetQuantityOfItemZero();
        } else {
            Log::info("NotEnoughCash");
        }
    }
}

// Refreshes displays and stores nothing. The profit controller is called without the amount, so
// BuyItems saves the new cash before it calls this.
void DrugItemsManager::SetCash(int cash) {
    setLabel(PlayerCash.get(), std::to_string(cash));
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    if (generator && generator->profitController)
        generator->profitController->SetCash();
}

// Sums quantities, not rows: two rows with 3 g and 2 g give 5. An empty selection gives 0.
int DrugItemsManager::GetTotalSelectedItem() const {
    int total = 0;
    for (const Ref<DrugItemData>& row : Items)
        if (row)
            total += row->count;
    return total;
}

// Recalculates from unit prices instead of adding up the rows' totalCash: 2 g at 50 and 3 g at 10
// show 130. Without a supplier page the sum is dropped.
void DrugItemsManager::GetTotalAmountOfItems() {
    int total = 0;
    for (const Ref<DrugItemData>& row : Items)
        if (row && row->item)
            total += row->item->Price * row->count;
    if (DrugSupplierManager* screen = DrugSupplierManager::instance())
        setLabel(screen->UI.TotalAmountText.get(), std::to_string(total));
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(DrugItemsManager) {
    reflect::Class<DrugItemsManager>("DrugItemsManager")
        .base<engine::Behaviour>()
        .field("BuyBtn", &DrugItemsManager::BuyBtn)
        .field("ConfirmPanel", &DrugItemsManager::ConfirmPanel)
        .field("NotEnoughPanel", &DrugItemsManager::NotEnoughPanel)
        .field("BagCapacityPanel", &DrugItemsManager::BagCapacityPanel)
        .field("Items", &DrugItemsManager::Items)
        .field("PlayerCash", &DrugItemsManager::PlayerCash)
        .field("ItemsOwned", &DrugItemsManager::ItemsOwned)
        .field("TotalItems", &DrugItemsManager::TotalItems)
        .field("Money", &DrugItemsManager::Money)
        .op("BuyItems", &DrugItemsManager::BuyItems)
        .op("SetCash", &DrugItemsManager::SetCash)
        .op("GetTotalAmountOfItems", &DrugItemsManager::GetTotalAmountOfItems);
}

} // namespace game
