/*
 * Runs the shop's basket: rows choose amounts, and the manager keeps the chosen rows and pays for
 * them. A click on a row changes its count, adds the row to the manager's Items or removes it, and
 * then refreshes the labels for price, total and bag. BuyItems() takes the cash from the stored
 * preferences, hands each paid row to the order generator and resets it. Items should hold a row
 * once and only while its count is above zero, since the sums for the bag and the price run over
 * that list.
 */
#include "game/business/drug_basket.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_music.h"
#include "game/business/drug_supplier.h"
#include "game/business/profit_controller.h"

#include <algorithm>

namespace game {

using engine::Log;
using engine::Prefs;
using engine::Ref;

// Gives 20 when nothing is stored. The key's spelling is part of the saved preferences, so
// changing it would make a stored capacity unreachable.
int storedBagCapacity() {
    return Prefs::getInt("BagCapicity", 20);
}

namespace {

void playClick() {
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        DrugMusic::play(generator->sounds.ClickSound);
}

} // namespace

// Looks the manager up again when the link is empty, so a row that started before the manager was
// published still finds it later. The result can be null.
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
    // The buttons keep these listeners, possibly for longer than the row lives, so each one checks
    // the reference before using the row.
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
    // Goods already held and goods merely selected share the same capacity. With a capacity of 20,
    // 15 held and 4 selected, 19 is below 20 and one more gram is allowed; the next click finds 20
    // and opens the panel instead.
    if (g->TotalAmountInBag() + m->GetTotalSelectedItem() >= storedBagCapacity()) {
        setShown(m->BagCapacityPanel, true);
        return;
    }
    ++count;
    // The flag keeps the row from being listed twice, which would count its grams and price
    // double. The row has to join before the labels are refreshed, because the sums see only
    // listed rows.
    if (count > 0 && !DataAddedToManager) {
        m->Items.push_back(this);
        DataAddedToManager = true;
    }
    SetBagQuantity();
    SetText();
}

void DrugItemData::LeftBtnClickDecrement() {
    playClick();
    // Keeps the count from going below zero; a row at zero has already left the list.
    if (count == 0)
        return;
    --count;
    SetText();
    SetBagQuantity();
    // The last gram is gone, so the row leaves the selection, and clearing the flag lets a later
    // increment list it again.
    if (count <= 0) {
        if (DrugItemsManager* m = basket())
            m->Items.erase(std::remove(m->Items.begin(), m->Items.end(), Ref<DrugItemData>(this)),
                           m->Items.end());
        DataAddedToManager = false;
    }
}

void DrugItemData::SetText() {
    setLabel(ItemNo.get(), std::to_string(count) + "g");
    // BuyItems() charges this stored amount, so every change of count has to be followed by
    // SetText(). Three grams at a price of 40 give 120; a row without an item costs 0.
    totalCash = count * (item ? item->Price : 0);
    setLabel(ItemPrice.get(), std::to_string(totalCash));
    if (DrugItemsManager* m = basket())
        m->GetTotalAmountOfItems();
}

// Shows what the bag would hold if the current selection were bought, not just what is in it now.
void DrugItemData::SetBagQuantity() {
    DrugItemsManager* m = basket();
    DrugCustomerOrderGenerator* g = generator();
    if (!m || !g)
        return;
    setLabel(m->ItemsOwned.get(), std::to_string(g->TotalAmountInBag() + m->GetTotalSelectedItem()));
}

// Removes the row from the manager's Items, so a caller walking that list must not keep iterators
// or positions across this call.
void DrugItemData::SetQuantityOfItemZero() {
    count = 0;
    if (DrugItemsManager* m = DrugItemsManager::instance())
        m->Items.erase(std::remove(m->Items.begin(), m->Items.end(), Ref<DrugItemData>(this)),
                       m->Items.end());
    DataAddedToManager = false;
    SetText();
}

Ref<DrugItemsManager> DrugItemsManager::s_instance;

DrugItemsManager* DrugItemsManager::instance() {
    return s_instance.get();
}

void DrugItemsManager::awake() {
    // The first manager to wake is the published one. A later one takes over only if it wakes
    // after the earlier one has gone.
    if (!s_instance)
        s_instance = this;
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
    // Counted up front because the list shrinks while rows are being bought.
    const std::size_t selected = Items.size();
    // Cash is read afresh for each purchase, so money earned or spent elsewhere since the last one
    // is taken into account.
    Money = Prefs::getInt("cash");
    if (selected == 0) {
        Log::info("None Item Selected");
        setShown(NotEnoughPanel, true);
        return;
    }
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    for (std::size_t i = 0; i < selected && !Items.empty(); ++i) {
        // A bought row removes itself from Items when it is reset, which brings the next row to
        // the front; stepping through by index would skip rows.
        DrugItemData* row = Items.front().get();
        if (row->totalCash < Money) {
            setShown(ConfirmPanel, true);
            Money -= row->totalCash;
            // The balance is stored after each row, so the next row is judged by what is left: 500
            // in cash with rows of 200 and 250 goes to 300 and then to 50.
            Prefs::setInt("cash", Money);
            SetCash(Money);
            // Handed over while the row still carries its item and count, and thus before the
            // reset below.
            if (generator)
                generator->BuySupplies(row);
            else
                Log::warning("No DrugCustomerOrderGenerator is loaded: the paid goods have nowhere to go");
            row->SetQuantityOfItemZero();
        } else {
            Log::info("NotEnoughCash");
        }
    }
}

void DrugItemsManager::SetCash(int cash) {
    setLabel(PlayerCash.get(), std::to_string(cash));
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    // The profit display is not given the amount, so store the new cash before calling this, as
    // BuyItems() does.
    if (generator && generator->profitController)
        generator->profitController->SetCash();
}

// Adds up the grams of the listed rows, skipping those whose object is gone, since BuyItems()
// clears such entries only when it runs.
int DrugItemsManager::GetTotalSelectedItem() const {
    int total = 0;
    for (const Ref<DrugItemData>& row : Items)
        if (row)
            total += row->count;
    return total;
}

// Works from price and count instead of each row's totalCash: 2 grams at 50 and 1 gram at 30 give
// 130. Without a supplier screen the sum is simply not shown.
void DrugItemsManager::GetTotalAmountOfItems() {
    int total = 0;
    for (const Ref<DrugItemData>& row : Items)
        if (row && row->item)
            total += row->item->Price * row->count;
    if (DrugSupplierManager* screen = DrugSupplierManager::instance())
        setLabel(screen->UI.TotalAmountText.get(), std::to_string(total));
}

namespace reflect = engine::reflect;

// Registers the row and its manager together. The quoted names, odd spellings included, are what
// data and scripts must use to reach these members.
KARVOSSA_REFLECT(DrugItemsManager) {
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
