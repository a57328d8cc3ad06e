/*
 * Runs the pick-up of ordered goods as two routines. StartTask opens the panel and starts the
 * listing, a drop on a spawned slot calls ClosePanel, and the closing routine clears the rows and
 * moves the goods. Both routines work on spawned_, the list through which rows and slots are
 * destroyed, and both take quantities from the stored counters, not from the labels. closing_ acts
 * as the lock: while it runs, neither a new visit nor a second drop starts anything.
 */
#include "game/laptop/supplier.h"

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
#include "game/business/dropper.h"
#include "game/business/ui_drag.h"

namespace game {

using engine::GameObject;
using engine::Log;
using engine::Ref;
using engine::Routine;

void Supplier::awake() {
    restoreUserOwnedItemQuantities(PlayerOwnedItems.get());
}

void Supplier::StartTask() {
    if (isClosing())
        return;
    // The listing pauses after each row, so an earlier one may still be halfway through. Without
    // the stop, two listings would add rows to the same panel.
    listing_.stop();
    listing_ = startRoutine(GetDataFromContainer());
    GameObject* panel = Panel.get();
    if (!panel) {
        logMissing(*this, "Panel", "the goods cannot be collected");
        return;
    }
    panel->setActive(true);
    if (auto* group = panel->getComponent<engine::FadeGroup>()) {
        // A fade left from an earlier opening or closing would go on changing alpha against the
        // new one.
        engine::tween::killTweensOf(*group);
        group->alpha = 0.0f;
        engine::tween::fade(*group, 1.0f, 1.0f);
    }
}

Routine Supplier::GetDataFromContainer() {
    ItemDataContainer* ordered = OrderedItems.get();
    if (!ordered || ordered->Container.empty())
        co_return;
    // Rows of an earlier visit would list the goods twice.
    destroySpawned();
    if (!BagItemPrefab || !BagItemDropper) {
        logMissing(*this, !BagItemPrefab ? "BagItemPrefab" : "BagItemDropper", "the goods cannot be listed");
        co_return;
    }
    // The routine sleeps inside this loop, and the container may change meanwhile. The copy keeps
    // the iteration valid.
    const std::vector<engine::AssetRef<ItemCreator>> records = ordered->Container;
    for (const engine::AssetRef<ItemCreator>& record : records) {
        if (!record)
            continue;
        const int waiting = storedItemsToBeDelivered(record->drugType);
        if (waiting <= 0)
            continue;
        item = record;
        GameObject* rowObject = engine::instantiate(BagItemPrefab, Container.get());
        GameObject* slotObject = engine::instantiate(BagItemDropper, ContainerDropper.get());
        bagItems* row = rowObject ? rowObject->getComponent<bagItems>() : nullptr;
        Dropper* slot = slotObject ? slotObject->getComponent<Dropper>() : nullptr;
        // Whatever was created is recorded before the check below, so that destroySpawned also
        // removes a row whose slot failed, or the reverse.
        if (rowObject)
            spawned_.push_back(rowObject);
        if (slotObject)
            spawned_.push_back(slotObject);
        if (!row || !slot) {
            Log::warning("Supplier on " + gameObject().path() + ": the " + (!row ? "bag row" : "drop slot") +
                         " template has no " + (!row ? "bagItems" : "Dropper") +
                         "; the goods cannot be listed");
            destroySpawned();
            co_return;
        }
        BagItem = row;
        Drop = slot;
        if (row->ItemImage)
            row->ItemImage->sprite = record->Image;
        setLabel(row->ItemName.get(), levelItemName(record->drugType));
        setLabel(row->ItemQuantity.get(), std::to_string(waiting));
        // Rows and slots can be destroyed during the wait, for example by destroySpawned, so weak
        // references are carried across it and tested afterwards instead of the raw pointers.
        Ref<bagItems> rowRef = row;
        Ref<Dropper> slotRef = slot;

        // The list places the row meanwhile; its drag takes that place as its home.
        co_await engine::waitSeconds(0.1f);
        if (!rowRef || !slotRef)
            continue;
        if (auto* drag = rowRef->gameObject().getComponent<UIDrag>()) {
            drag->setEnabled(true);
            // Ties the row to the slot made for the same record in this pass.
            drag->dropper = slotRef.get();
        } else {
            Log::warning("Supplier on " + gameObject().path() +
                         ": the bag row has no UIDrag and cannot be dragged");
        }
        // The slot is a separate object and may outlive the supplier, so the listener holds a
        // checked reference and not this.
        Ref<Supplier> self = this;
        slotRef->OnDrop.addListener([self] {
            if (self)
                self->ClosePanel();
        });
    }
}

// One drop is enough for the whole order: with two types listed, dropping either row leads to
// AddToPlayerOwnedItems, which goes through all the ordered records. Drops made while the
// hand-over runs are ignored.
void Supplier::ClosePanel() {
    if (isClosing())
        return;
    closing_ = startRoutine(ClosePanalIEnuminator());
}

Routine Supplier::ClosePanalIEnuminator() {
    co_await engine::waitSeconds(2.0f);
    destroySpawned();
    if (GameObject* panel = Panel.get()) {
        if (auto* group = panel->getComponent<engine::FadeGroup>()) {
            // The fade ends a second later, when the panel may already be gone, so the callback
            // checks a reference.
            Ref<GameObject> panelRef = panel;
            engine::tween::fade(*group, 0.0f, 1.0f).onComplete([panelRef] {
                if (panelRef)
                    panelRef->setActive(false);
            });
        } else {
            panel->setActive(false);
        }
    }
    // The goods move as the fade begins, not when it ends. The wait that follows matches the
    // fade's one second, so OnComplete comes at about the time the panel disappears.
    AddToPlayerOwnedItems();
    co_await engine::waitSeconds(1.0f);
    OnComplete.invoke();
}

// Moves each ordered type's counter into the carried units. It needs no panel or rows, and it is
// also registered as an operation, so it can be run by itself.
void Supplier::AddToPlayerOwnedItems() {
    ItemDataContainer* ordered = OrderedItems.get();
    ItemDataContainer* owned = PlayerOwnedItems.get();
    if (!ordered)
        return;
    if (!owned) {
        // The goods stay in the counter rather than go nowhere.
        logMissing(*this, "PlayerOwnedItems", "the goods stay at the supplier");
        return;
    }
    // Loops over a copy, so a change to the ordered list during the loop cannot invalidate the
    // iteration.
    for (const engine::AssetRef<ItemCreator>& record :
         std::vector<engine::AssetRef<ItemCreator>>(ordered->Container)) {
        if (!record)
            continue;
        // A record already owned is not added again; its quantity alone grows.
        if (!owned->contains(record.get()))
            owned->Container.push_back(record);
        // With 3 carried and 5 waiting, the record goes to 8 and the counter to 0. Zeroing the
        // counter is what makes a repeated call add 0 instead of the same 5 again.
        const int waiting = storedItemsToBeDelivered(record->drugType);
        setUserOwnedItemQuantity(*record, record->UserOwnedItemQuantity + waiting);
        storeItemsToBeDelivered(record->drugType, 0);
    }
}

// Entries whose object is already gone are skipped. The list is emptied afterwards, so calling
// this twice in a row is harmless.
void Supplier::destroySpawned() {
    engine::Engine& engine = gameObject().engine();
    for (const Ref<GameObject>& g : spawned_)
        if (g)
            engine.destroy(g.get());
    spawned_.clear();
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(Supplier) {
    reflect::Class<Supplier>("Supplier")
        .base<engine::Behaviour>()
        .field("OrderedItems", &Supplier::OrderedItems)
        .field("PlayerOwnedItems", &Supplier::PlayerOwnedItems)
        .field("BagItemPrefab", &Supplier::BagItemPrefab)
        .field("BagItemDropper", &Supplier::BagItemDropper)
        .field("Container", &Supplier::Container)
        .field("ContainerDropper", &Supplier::ContainerDropper)
        .field("Panel", &Supplier::Panel)
        .field("OnComplete", &Supplier::OnComplete)
        .field("BagItem", &Supplier::BagItem)
        .field("Drop", &Supplier::Drop)
        .field("item", &Supplier::item)
        .property("IsClosing", &Supplier::isClosing)
        .op("StartTask", &Supplier::StartTask)
        .op("ClosePanel", &Supplier::ClosePanel)
        .op("AddToPlayerOwnedItems", &Supplier::AddToPlayerOwnedItems);
}

} // namespace game
