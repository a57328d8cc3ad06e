/*
 * Runs one delivery, from opening the hand-over panel until the customer leaves. StartTask lists
 * the bag through a routine and ties the drop zone to Deducting; an accepted drop there starts
 * SuccessfullyDone, which in turn starts DoneSupplying. A second hand-over of the same order is
 * refused by two marks: delivered_, set at the drop, and the order's IsComplete, set about two
 * seconds later. The amounts worked out at the drop wait in fields until DoneSupplying passes the
 * total to the order generator.
 */
#include "game/business/drug_customer.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "engine/tween/tween.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_dealer_toturial.h"
#include "game/business/drug_music.h"
#include "game/business/ui_drag.h"
#include "game/cameras/camera_focus.h"

namespace game {

using engine::Log;
using engine::Ref;
using engine::Routine;

void DrugCustomer::StartTask() {
    if (!ItemNeeded) {
        Log::warning("DrugCustomer on " + gameObject().path() +
                     ": StartTask with no order to deliver does nothing");
        return;
    }
    // Reopening while a finished hand-over closes would hand the order over a second time.
    if (ItemNeeded == delivered_ || ItemNeeded->IsComplete)
        return;
    // A listing from an earlier opening may still be adding rows; left running, it would fill the
    // container alongside the new one.
    listing_.stop();
    listing_ = startRoutine(GetDataFromContainer());
    if (engine::GameObject* panel = Panel.get()) {
        panel->setActive(true);
        if (auto* group = panel->getComponent<engine::FadeGroup>()) {
            group->alpha = 0.0f;
            engine::tween::fade(*group, 1.0f, 1.0f);
        }
    } else {
        logMissing(*this, "Panel", "the goods cannot be handed over");
    }
    GivedCount = 0;
    if (CustomerCollector) {
        // The panel can be opened more than once for an order. Without this, one drop would call
        // Deducting once per opening. It also removes listeners that other code has added to the
        // event.
        CustomerCollector->OnDropItem.removeAllListeners();
        Ref<DrugCustomer> self = this;
        CustomerCollector->OnDropItem.addListener([self](Ref<bagItems> row) {
            if (self)
                self->Deducting(row.get());
        });
    } else {
        logMissing(*this, "CustomerCollector", "nothing can be handed over");
    }
    DrugDealerToturial::request(0.3f);
    if (Focus)
        Focus->Focus();
    setLabel(CustomerRequiredQuantityTxt.get(), std::to_string(ItemNeeded->QuantityOfItemCustomerWants));
    setLabel(ItemName.get(), drugItemName(ItemNeeded->drugType));
    setLabel(GivedQuantityTxt.get(), "0");
    // The flag stays set until DoneSupplying clears it, three seconds after the order is
    // completed.
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        generator->IsInteracting = true;
}

// Adds one row per bag entry, a tenth of a second apart, so a bag of five takes about half a
// second. Null entries are skipped without a wait.
Routine DrugCustomer::GetDataFromContainer() {
    SupplierOrderList* bag = liveBag();
    if (!bag || bag->empty())
        co_return;
    if (!BagItemsPrefab) {
        logMissing(*this, "BagItemsPrefab", "the bag cannot be listed");
        co_return;
    }
    // Rows of an earlier opening would list the bag twice.
    ClearAllPlayerBagItems();
    // The bag is fetched again and its size checked on each turn, because it can change or go away
    // during the wait below; a kept pointer or iterator could dangle.
    for (std::size_t i = 0; (bag = liveBag()) && i < bag->size(); ++i) {
        // This is a member that Deducting also sets, so it is read only before the wait.
        item = (*bag)[i];
        if (!item)
            continue;
        engine::GameObject* copy = engine::instantiate(BagItemsPrefab, Container.get());
        bagItems* row = copy ? copy->getComponent<bagItems>() : nullptr;
        if (!row) {
            Log::warning("DrugCustomer on " + gameObject().path() + ": the bag row template has no bagItems");
            if (copy)
                gameObject().engine().destroy(copy);
            co_return;
        }
        BagItem = row;
        if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
            generator->GetItemImage(item->ItemDrug, row->ItemImage.get());
        setLabel(row->ItemName.get(), drugItemName(item->ItemDrug));
        setLabel(row->ItemQuantity.get(), std::to_string(item->UserOwnedItemQuantity));
        // The row shares the bag's own record, from which Deducting later takes the drug and the
        // price.
        row->order = item;
        // The row can be destroyed during the wait, for instance by ClearAllPlayerBagItems, so it
        // is held by a Ref and tested before dragging is enabled.
        Ref<engine::GameObject> rowObject = copy;
        co_await engine::waitSeconds(0.1f);
        if (!rowObject)
            continue;
        if (auto* drag = rowObject->getComponent<UIDrag>())
            drag->setEnabled(true);
    }
}

// Takes the wanted units from the bag and works out the payment. With 4 wanted, 10 in the bag, a
// profit of 5 and a price of 20 per unit, 6 units stay, the profit is 20, the goods 80 and the
// total 100.
void DrugCustomer::Deducting(bagItems* bag) {
    if (!bag || !ItemNeeded)
        return;
    // The hand-over is done once the wanted units went over; paying twice for one order would
    // be wrong.
    if (ItemNeeded == delivered_ || ItemNeeded->IsComplete)
        return;
    SupplierOrderList* entries = liveBag();
    if (!entries)
        return;
    const CustomerOrderData& mail = *ItemNeeded;
    // Stays null both for a row of another drug and for a drug the bag no longer lists; either
    // case ends in the error sound.
    std::shared_ptr<SupplierOrderData> entry;
    if (bag->order && bag->order->ItemDrug == mail.drugType)
        for (const auto& e : *entries)
            if (e && e->ItemDrug == mail.drugType) {
                entry = e;
                break;
            }
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    if (!entry) {
        if (generator)
            DrugMusic::play(generator->sounds.ErrorSound);
        return;
    }
    const int wanted = mail.QuantityOfItemCustomerWants;
    // Acceptance asks for stock for every accepted order of the drug; the bag never goes below 0.
    if (entry->UserOwnedItemQuantity < 1 || entry->UserOwnedItemQuantity < wanted) {
        Log::info("You dont Have Enough Supplies");
        return;
    }
    item = entry;
    // Set before the routine's two-second wait, so a second row dropped in that time is refused
    // although IsComplete is still false.
    delivered_ = ItemNeeded;
    // Counts accepted drops, not units; the label below shows the units.
    ++GivedCount;
    entry->UserOwnedItemQuantity -= wanted;
    setLabel(bag->ItemQuantity.get(), std::to_string(entry->UserOwnedItemQuantity));
    if (CustomerAnim)
        CustomerAnim->crossFadeInFixedTime("Happy", 0.1f);
    setLabel(GivedQuantityTxt.get(), std::to_string(wanted));
    // Without a generator the profit is 1 per unit, the same value GetProfitValue gives for a drug
    // it does not list.
    profitAmount = wanted * (generator ? generator->GetProfitValue(mail.drugType) : 1);
    ActualAmount = bag->order->Price * wanted;
    TotalAmount = profitAmount + ActualAmount;
    Log::info(std::to_string(TotalAmount) + "ProfitAmount");
    startRoutine(SuccessfullyDone());
}

// Listeners of OnComplete run before the order is marked complete, since DoneSupplying does that
// afterwards.
Routine DrugCustomer::SuccessfullyDone() {
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        DrugMusic::play(generator->sounds.NotificationClip);
    co_await engine::waitSeconds(2.0f);
    if (Focus)
        Focus->FocusEnd();
    OnComplete.invoke();
    setShown(Panel, false);
    startRoutine(DoneSupplying());
    ClearAllPlayerBagItems();
}

// IsComplete and IsCustomerDeployed must change before UpdateGameMechanics: it clicks the mail
// again to show it as delivered, counts the open mails and saves, and this customer should already
// be free for a new order.
Routine DrugCustomer::DoneSupplying() {
    const int index = ItemNeeded ? ItemNeeded->Index : 0;
    if (ItemNeeded)
        ItemNeeded->IsComplete = true;
    IsCustomerDeployed = false;
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        generator->UpdateGameMechanics(index, TotalAmount);
    co_await engine::waitSeconds(3.0f);
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        generator->IsInteracting = false;
    // A customer freed above may have taken a new order meanwhile; it stays to receive it.
    if (!IsCustomerDeployed)
        gameObject().setActive(false);
}

// Destroys whatever is parented to Container, so nothing but bag rows should be placed there.
void DrugCustomer::ClearAllPlayerBagItems() {
    if (!Container)
        return;
    engine::Engine& engine = gameObject().engine();
    for (const auto& child : Container->gameObject().children())
        engine.destroy(child.get());
}

namespace reflect = engine::reflect;

// The three routines and the private state are not registered; of this class's own methods, those
// listed as ops can be reached by name.
KARVOSSA_REFLECT(DrugCustomer) {
    reflect::Class<DrugCustomer>("DrugCustomer")
        .base<engine::Behaviour>()
        .field("IsCustomerDeployed", &DrugCustomer::IsCustomerDeployed)
        .field("ItemNeeded", &DrugCustomer::ItemNeeded)
        .field("Focus", &DrugCustomer::Focus)
        .field("CustomerAnim", &DrugCustomer::CustomerAnim)
        .field("CustomerCollector", &DrugCustomer::CustomerCollector)
        .field("BagItemsPrefab", &DrugCustomer::BagItemsPrefab)
        .field("Container", &DrugCustomer::Container)
        .field("Panel", &DrugCustomer::Panel)
        .field("CustomerRequiredQuantityTxt", &DrugCustomer::CustomerRequiredQuantityTxt)
        .field("GivedQuantityTxt", &DrugCustomer::GivedQuantityTxt)
        .field("ItemName", &DrugCustomer::ItemName)
        .field("OnComplete", &DrugCustomer::OnComplete)
        .field("BagItem", &DrugCustomer::BagItem)
        .field("item", &DrugCustomer::item)
        .field("GivedCount", &DrugCustomer::GivedCount)
        .field("profitAmount", &DrugCustomer::profitAmount)
        .field("ActualAmount", &DrugCustomer::ActualAmount)
        .field("TotalAmount", &DrugCustomer::TotalAmount)
        .op("StartTask", &DrugCustomer::StartTask)
        .op("Deducting", &DrugCustomer::Deducting)
        .op("ClearAllPlayerBagItems", &DrugCustomer::ClearAllPlayerBagItems);
}

} // namespace game
