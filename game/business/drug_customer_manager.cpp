/*
 * Shows the mail that was clicked and decides whether it may be accepted. GetData remembers the
 * row and reads the player's stock of its drug into OwnedRequiredItemQuantity; GotIt then tests
 * that number, the accepted orders and the free customers before the generator takes the order.
 * The stock is not read again by GotIt, so GetData or CheckIfPlayerHowMuchItemPlayerHas has to run
 * after the bag changes. The list of accepted orders is shared with the generator, not copied.
 */
#include "game/business/drug_customer_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_dealer_toturial.h"

namespace game {

using engine::Log;
using engine::Ref;

namespace {
// Tested with >= before a new order is added, so the third is accepted and the fourth refused.
constexpr std::size_t kMaxActiveOrders = 3;
}

Ref<DrugCustomerManager> DrugCustomerManager::s_instance;

DrugCustomerManager* DrugCustomerManager::instance() {
    return s_instance.get();
}

// The generator may not exist yet at this point; orders() then fetches the list on first use.
void DrugCustomerManager::awake() {
    if (!s_instance)
        s_instance = this;
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        CurrentOrders = generator->CurrentActiveOrders;
}

// Returns null as long as no generator has been found, so callers have to test the result.
std::vector<Ref<DrugCustomerHandler>>* DrugCustomerManager::orders() {
    if (!CurrentOrders)
        if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
            CurrentOrders = generator->CurrentActiveOrders;
    return CurrentOrders.get();
}

// Keeps at most one mail button locked, that of the open mail. The old one is released first, so
// clicking the same row again still leaves it locked; passing null only releases.
void DrugCustomerManager::ButtonInteractable(DrugCustomerHandler* Data) {
    if (CurrentBtn)
        CurrentBtn->interactable = true;
    CurrentBtn = Data ? Data->Btn.get() : nullptr;
    if (CurrentBtn)
        CurrentBtn->interactable = false;
}

void DrugCustomerManager::GetData(DrugCustomerHandler* Data) {
    if (!Data || !Data->Item)
        return;
    ButtonInteractable(Data);
    data = Data;
    const CustomerOrderData& mail = *Data->Item;
    const std::string drug = drugItemName(mail.drugType);
    if (engine::Text* detail = UI.CustomerDetailTxt.get()) {
        // Typed in afresh on every click, so a typing still under way gives way to the new one.
        engine::tween::killTweensOf(*detail);
        // The new text is typed from empty over half a second; without clearing, the previous
        // mail's text would be its starting point.
        detail->text.clear();
        engine::tween::text(
            *detail,
            formatBraces(Data->CustomerDetail, {std::to_string(mail.QuantityOfItemCustomerWants), drug}),
            0.5f)
            .setEase(engine::Ease::Linear);
    }
    // Label and quantity are set to zero first because the lookup below changes neither when the
    // bag has no entry for the drug. The previous mail's stock would otherwise remain.
    setLabel(UI.ItemTxt.get(), formatBraces("You have {0} {1}", {"0", drug}));
    OwnedRequiredItemQuantity = 0;
    CheckIfPlayerHowMuchItemPlayerHas();
    DrugDealerToturial::request(0.0f);
}

void DrugCustomerManager::CheckIfPlayerHowMuchItemPlayerHas() {
    if (!data || !data->Item)
        return;
    SupplierOrderList* bag = liveBag();
    if (!bag)
        return;
    const DrugItems drug = data->Item->drugType;
    for (const auto& entry : *bag) {
        if (entry && entry->ItemDrug == drug) {
            setLabel(UI.ItemTxt.get(),
                     formatBraces("You have {0} {1}",
                                  {std::to_string(entry->UserOwnedItemQuantity), drugItemName(drug)}));
            OwnedRequiredItemQuantity = entry->UserOwnedItemQuantity;
            return;
        }
    }
}

// The stock must cover this mail and the accepted orders for the same drug together. With 5 units
// in stock, a mail for 3 fits beside an accepted order for 2, but not beside one for 3, since that
// needs 6. The open mail is skipped in the loop because its units are already in the starting sum.
bool DrugCustomerManager::CanRecieveOrder() {
    if (!data || !data->Item)
        return false;
    const CustomerOrderData& mail = *data->Item;
    int needed = mail.QuantityOfItemCustomerWants;
    if (auto* accepted = orders())
        for (const Ref<DrugCustomerHandler>& row : *accepted)
            if (row && row.get() != data.get() && row->Item && row->Item->drugType == mail.drugType)
                needed += row->Item->QuantityOfItemCustomerWants;
    return OwnedRequiredItemQuantity >= needed;
}

// The order of the tests decides which panel the player sees: stock first, then the limit on
// accepted orders, then the lack of a free customer. Each failed test returns before anything is
// changed on the mail.
void DrugCustomerManager::GotIt() {
    if (!data || !data->Item) {
        Log::warning("DrugCustomerManager on " + gameObject().path() +
                     ": Got It with no mail shown does nothing");
        return;
    }
    // Accepting a mail twice would send two customers for one order.
    if (data->IsActiveOrder || data->Item->IsComplete) {
        Log::warning("DrugCustomerManager on " + gameObject().path() + ": mail " +
                     std::to_string(data->Item->Index) + " is already accepted or delivered");
        return;
    }
    if (!CanRecieveOrder()) {
        setShown(UI.NotEnoughEnoughItemsToAcptOrder, true);
        return;
    }
    auto* accepted = orders();
    if (accepted && accepted->size() >= kMaxActiveOrders) {
        setShown(UI.ThreeOrderAtATime, true);
        return;
    }
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    if (!generator) {
        Log::warning("No DrugCustomerOrderGenerator is loaded: the mail cannot be accepted");
        return;
    }
    if (!generator->HasFreeCustomer()) {
        Log::warning("No free customer in the city for mail " + std::to_string(data->Item->Index) +
                     ": every customer is already deployed; the order is refused");
        setShown(UI.NoFreeCustomerPanel, true);
        return;
    }
    CheckIfUserHasTheRequirdItem();
}

// After GotIt the stock test here has already been met, as CanRecieveOrder asks for at least as
// much. It matters when this method is called by itself, which its registration by name allows.
void DrugCustomerManager::CheckIfUserHasTheRequirdItem() {
    if (!data || !data->Item)
        return;
    if (OwnedRequiredItemQuantity < data->Item->QuantityOfItemCustomerWants) {
        Log::info("You Dont Have The Required Quantity of Item Buy it from Supplier ");
        setShown(UI.NotEnoughItemPanel, true);
        return;
    }
    // Written before the generator call, because GotIT ends up in SelectedDrugItem, which sets the
    // same label to match the mail's new state.
    setLabel(UI.UserDetailTxt.get(), "GOT IT");
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        generator->GotIT(data.get());
}

namespace reflect = engine::reflect;

// CurrentOrders is not registered; it is filled from the generator at run time.
KARVOSSA_REFLECT(DrugCustomerManager) {
    reflect::Record<DrugCustomerUI>("DrugCustomerUI")
        .field("NotEnoughItemPanel", &DrugCustomerUI::NotEnoughItemPanel)
        .field("NotEnoughEnoughItemsToAcptOrder", &DrugCustomerUI::NotEnoughEnoughItemsToAcptOrder)
        .field("ThreeOrderAtATime", &DrugCustomerUI::ThreeOrderAtATime)
        .field("CustomerDetailTxt", &DrugCustomerUI::CustomerDetailTxt)
        .field("UserDetailTxt", &DrugCustomerUI::UserDetailTxt)
        .field("ItemTxt", &DrugCustomerUI::ItemTxt)
        .field("NoFreeCustomerPanel", &DrugCustomerUI::NoFreeCustomerPanel);
    reflect::Class<DrugCustomerManager>("DrugCustomerManager")
        .base<engine::Behaviour>()
        .field("UI", &DrugCustomerManager::UI)
        .field("data", &DrugCustomerManager::data)
        .field("OwnedRequiredItemQuantity", &DrugCustomerManager::OwnedRequiredItemQuantity)
        .field("CurrentBtn", &DrugCustomerManager::CurrentBtn)
        .op("GetData", &DrugCustomerManager::GetData)
        .op("ButtonInteractable", &DrugCustomerManager::ButtonInteractable)
        .op("GotIt", &DrugCustomerManager::GotIt)
        .op("CanRecieveOrder", &DrugCustomerManager::CanRecieveOrder)
        .op("CheckIfUserHasTheRequirdItem", &DrugCustomerManager::CheckIfUserHasTheRequirdItem)
        .op("CheckIfPlayerHowMuchItemPlayerHas", &DrugCustomerManager::CheckIfPlayerHowMuchItemPlayerHas);
}

} // namespace game
