/*
 * Runs one customer's order, from listing the player's goods to taking them unit by unit.
 * StartTask opens the panel, starts the routine that fills it with rows, and subscribes once to
 * the collector's drop event; each drop then reaches Deducting, which lowers the stock and raises
 * GivedCount. When the count reaches the wanted quantity, done_ closes the order, and from then on
 * StartTask and further drops change nothing. Stock and wanted amounts live in the records of
 * PlayerOwnedDrugItems, while GivedCount, done_ and listening_ belong to the customer and last
 * between visits.
 */
#include "game/laptop/customer.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "engine/tween/tween.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/bag_items.h"
#include "game/business/business_util.h"
#include "game/business/ui_drag.h"
#include "game/cameras/camera_focus.h"
#include "game/laptop/customer_collect_drug_item.h"

namespace game {

using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Routine;

void Customer::awake() {
    restoreUserOwnedItemQuantities(PlayerOwnedDrugItems.get());
}

// Returns the first record of the wanted type, or null when there is no container or no match;
// empty entries are skipped. The pointer is borrowed from the container.
ItemCreator* Customer::wantedRecord() const {
    const ItemDataContainer* owned = PlayerOwnedDrugItems.get();
    if (!owned)
        return nullptr;
    for (const auto& record : owned->Container)
        if (record && record->drugType == DrugUserWant)
            return record.get();
    return nullptr;
}

int Customer::wantedQuantity() const {
    const ItemCreator* record = wantedRecord();
    // Without a matching record the panel shows a required quantity of 0.
    return record ? record->QuantityOfItemCustomerWants : 0;
}

void Customer::StartTask() {
    if (done_) {
        Log::info("Customer on " + gameObject().path() + " has had its order already");
        return;
    }
    // A listing from an earlier visit may still be waiting between rows; left running, it would
    // add its rows among the new ones.
    listing_.stop();
    listing_ = startRoutine(GetDataFromContainer());
    if (GameObject* panel = Panel.get()) {
        panel->setActive(true);
        if (auto* group = panel->getComponent<engine::FadeGroup>()) {
            // A fade still running from an earlier visit would go on writing alpha against the new
            // one, which starts again from 0.
            engine::tween::killTweensOf(*group);
            group->alpha = 0.0f;
            engine::tween::fade(*group, 1.0f, 1.0f);
        }
    } else {
        logMissing(*this, "Panel", "nothing can be handed over");
    }
    // Once: a second visit listening twice would take two units for every drop.
    if (CustomerCollector && !listening_) {
        // The collector may outlive this customer, so the listener holds a Ref and tests it
        // instead of capturing a bare this.
        Ref<Customer> self = this;
        CustomerCollector->OnDrop.addListener([self] {
            if (self)
                self->DeductSupplies();
        });
        listening_ = true;
    } else if (!CustomerCollector) {
        logMissing(*this, "CustomerCollector", "nothing can be handed over");
    }
    setLabel(CustomerRequiredQuantityTxt.get(), std::to_string(wantedQuantity()));
    // GivedCount is not reset, so a half-filled order carries on: after 2 of 5 units, the next
    // visit shows 2 again.
    setLabel(GivedQuantityTxt.get(), std::to_string(GivedCount));
}

Routine Customer::GetDataFromContainer() {
    ItemDataContainer* owned = PlayerOwnedDrugItems.get();
    if (!owned || owned->Container.empty())
        co_return;
    // Old rows are removed before new ones are made, so a repeat visit does not list the goods
    // twice.
    clearRows();
    if (!BagItemsPrefab) {
        logMissing(*this, "BagItemsPrefab", "the goods cannot be listed");
        co_return;
    }
    // The routine pauses after each row, and the container may change meanwhile. Looping over a
    // copy keeps the iteration valid, and its references hold on to the records.
    const std::vector<engine::AssetRef<ItemCreator>> records = owned->Container;
    for (const engine::AssetRef<ItemCreator>& record : records) {
        if (!record)
            continue;
        item = record;
        GameObject* copy = engine::instantiate(BagItemsPrefab, Container.get());
        bagItems* row = copy ? copy->getComponent<bagItems>() : nullptr;
        if (!row) {
            Log::warning("Customer on " + gameObject().path() + ": the bag row template has no bagItems");
            // The unusable copy is removed, and the listing ends because further copies of the
            // same template would fail in the same way.
            if (copy)
                gameObject().engine().destroy(copy);
            co_return;
        }
        BagItem = row;
        if (row->ItemImage)
            row->ItemImage->sprite = record->Image;
        setLabel(row->ItemName.get(), levelItemName(record->drugType));
        setLabel(row->ItemQuantity.get(), std::to_string(record->UserOwnedItemQuantity));
        // The row may be destroyed during the wait, so it is held by a Ref and tested afterwards;
        // a raw pointer could not show that it is gone.
        Ref<GameObject> rowObject = copy;
        // Rows appear 0.1 s apart, so five records take about half a second. Dragging is switched
        // on for a row only after its own wait.
        co_await engine::waitSeconds(0.1f);
        if (!rowObject)
            continue;
        if (auto* drag = rowObject->getComponent<UIDrag>())
            drag->setEnabled(true);
    }
}

void Customer::DeductSupplies() {
    Deducting();
}

void Customer::Deducting() {
    ItemDataContainer* owned = PlayerOwnedDrugItems.get();
    if (!owned)
        return;
    for (const engine::AssetRef<ItemCreator>& record : owned->Container) {
        if (!record || record->drugType != DrugUserWant)
            continue;
        // An empty record does not end the search, since a later record of the same type may still
        // have stock.
        if (record->UserOwnedItemQuantity <= 0) {
            Log::info("You dont Have Enough Supplies");
            continue;
        }
        // The order is complete: a further drop would take a unit meant for another customer.
        if (done_)
            return;
        ++GivedCount;
        setUserOwnedItemQuantity(*record, record->UserOwnedItemQuantity - 1);
        if (BagItem && item)
            setLabel(BagItem->ItemQuantity.get(), std::to_string(item->UserOwnedItemQuantity));
        if (CustomerAnim)
            CustomerAnim->crossFadeInFixedTime("Happy", 0.1f);
        setLabel(GivedQuantityTxt.get(), std::to_string(GivedCount));
        // With 3 wanted, the third unit makes this 3 >= 3 and completes the order.
        if (GivedCount >= record->QuantityOfItemCustomerWants) {
            // Set before the calls below, so a listener of OnComplete that triggers another drop
            // or StartTask already finds the order closed.
            done_ = true;
            Log::info("Done");
            if (Focus)
                Focus->FocusEnd();
            OnComplete.invoke();
            setShown(Panel, false);
        }
        // One drop is one unit, even with more than one record of the type.
        return;
    }
}

void Customer::clearRows() {
    if (!Container)
        return;
    engine::Engine& engine = gameObject().engine();
    // Every child of Container is destroyed, not only rows made here, so nothing permanent should
    // be placed under it.
    for (const auto& child : Container->gameObject().children())
        engine.destroy(child.get());
}

namespace reflect = engine::reflect;

// The completed state is exposed as the IsDone property through its getter, while done_ and
// listening_ are not registered as fields.
KARVOSSA_REFLECT(Customer) {
    reflect::Class<Customer>("Customer")
        .base<engine::Behaviour>()
        .field("DrugUserWant", &Customer::DrugUserWant)
        .field("Focus", &Customer::Focus)
        .field("CustomerAnim", &Customer::CustomerAnim)
        .field("PlayerOwnedDrugItems", &Customer::PlayerOwnedDrugItems)
        .field("CustomerCollector", &Customer::CustomerCollector)
        .field("BagItemsPrefab", &Customer::BagItemsPrefab)
        .field("Container", &Customer::Container)
        .field("Panel", &Customer::Panel)
        .field("CustomerRequiredQuantityTxt", &Customer::CustomerRequiredQuantityTxt)
        .field("GivedQuantityTxt", &Customer::GivedQuantityTxt)
        .field("OnComplete", &Customer::OnComplete)
        .field("BagItem", &Customer::BagItem)
        .field("item", &Customer::item)
        .field("GivedCount", &Customer::GivedCount)
        .property("IsDone", &Customer::isDone)
        .op("StartTask", &Customer::StartTask)
        .op("DeductSupplies", &Customer::DeductSupplies);
}

} // namespace game
