/*
 * Shows the request of the customer chosen last and decides whether the order can be accepted.
 * GetData() must come first: it stores the handler in data, and GotIt() works from that. The check
 * compares the units waiting and carried with the wanted quantity, then either shows the shortage
 * panel or passes the order to LaptopOrderManager and raises the customer's own event.
 */
#include "game/laptop/customer_manager.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/laptop/laptop_order_manager.h"
#include "game/laptop/level_items.h"

#include <algorithm>

namespace game {

using engine::Log;
using engine::Ref;

int unitsForOrder(const ItemCreator& record) {
    // The stored figure comes first; the record's live value only stands in when nothing is
    // stored. With 3 units waiting and 2 carried the result is 5; a carried figure of -1 counts as
    // 0 and leaves 3.
    const int carried =
        engine::Prefs::getInt(userOwnedItemQuantityKey(record.drugType), record.UserOwnedItemQuantity);
    return storedItemsToBeDelivered(record.drugType) + std::max(0, carried);
}

Ref<CustomerManager> CustomerManager::s_instance;

CustomerManager* CustomerManager::instance() {
    return s_instance.get();
}

void CustomerManager::awake() {
    if (!s_instance)
        s_instance = this;
}

void CustomerManager::GetData(CustomerHandler* Data) {
    if (!Data || !Data->Item)
        return;
    data = Data;
    const ItemCreator& wanted = *Data->Item;
    const std::string name = levelItemName(wanted.drugType);
    setLabel(UI.CustomerDetailTxt.get(),
             formatBraces(Data->CustomerDetail, {std::to_string(wanted.QuantityOfItemCustomerWants), name}));
    setLabel(UI.ItemTxt.get(),
             formatBraces("You have {0} {1}", {std::to_string(unitsForOrder(*Data->Item)), name}));
    // The answer to the customer shown before is not this customer's.
    setLabel(UI.UserDetailTxt.get(), "");
    // A shortage shown for the customer before would otherwise stay up beside this request.
    setShown(UI.NotEnoughItemPanel, false);
}

void CustomerManager::GotIt() {
    if (!data || !data->Item) {
        Log::warning("CustomerManager on " + gameObject().path() +
                     ": Got It with no customer chosen does nothing");
        return;
    }
    CheckIfUserHasTheRequirdItem();
}

void CustomerManager::NotRightNow() {}

void CustomerManager::CheckIfUserHasTheRequirdItem() {
    if (!data || !data->Item)
        return;
    const ItemCreator& wanted = *data->Item;
    // An exact match is enough: with 5 wanted, 5 units pass and 4 bring up the shortage panel.
    // Nothing is deducted here, so asking again gives the same answer until the goods change.
    if (unitsForOrder(*data->Item) < wanted.QuantityOfItemCustomerWants) {
        Log::info("YOu Dont Have The Required Quantity of Item Buy it from Supplier ");
        setShown(UI.NotEnoughItemPanel, true);
        return;
    }
    LaptopOrderManager* laptop = LaptopOrderManager::instance();
    if (!laptop) {
        Log::warning("No LaptopOrderManager is loaded: the order of " + data->gameObject().path() +
                     " cannot be accepted");
        return;
    }
    setLabel(UI.UserDetailTxt.get(), "GOT IT");
    // OrderAccept() raises an event whose listeners may choose another customer or remove this
    // one. The local Ref keeps the acceptance tied to the customer who was checked, and is tested
    // again before its event is raised.
    Ref<CustomerHandler> accepted = data;
    laptop->OrderAccept(accepted.get());
    if (accepted)
        accepted->OnOrderAccepted.invoke();
    Log::info("Has IT");
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(CustomerManager) {
    reflect::Record<CustomerUI>("CustomerUI")
        .field("NotEnoughItemPanel", &CustomerUI::NotEnoughItemPanel)
        .field("CustomerDetailTxt", &CustomerUI::CustomerDetailTxt)
        .field("UserDetailTxt", &CustomerUI::UserDetailTxt)
        .field("ItemTxt", &CustomerUI::ItemTxt);
    reflect::Class<CustomerManager>("CustomerManager")
        .base<engine::Behaviour>()
        .field("UI", &CustomerManager::UI)
        .field("data", &CustomerManager::data)
        .op("GetData", &CustomerManager::GetData)
        .op("GotIt", &CustomerManager::GotIt)
        .op("NotRightNow", &CustomerManager::NotRightNow)
        .op("CheckIfUserHasTheRequirdItem", &CustomerManager::CheckIfUserHasTheRequirdItem);
}

} // namespace game
