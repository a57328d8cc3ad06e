/*
 * Runs the hand-over of bought goods in the city. The approach trigger leads to StartTask, which
 * opens the panel and starts a routine that builds a bag row and a drop slot for each pending
 * line. A drop passes the row to the order generator, and ExitBtn either sends the supplier away
 * when nothing is pending or arms the trigger for another visit. OrderedItems is shared with the
 * generator, so lines can leave it while the routine is still waiting between rows; the trigger
 * and the fill each have a handle that is stopped before a restart.
 */
#include "game/business/drug_supplier.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/business/bag_items.h"
#include "game/business/dropper.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_dealer_toturial.h"
#include "game/business/drug_music.h"
#include "game/business/ui_drag.h"
#include "game/framework/volume_relays.h"

#include <algorithm>

namespace game {

using engine::Log;
using engine::Ref;
using engine::Routine;

namespace {

// Activates the panel first, then fades it in from transparent over one second when it has a fade
// group. Without a group it appears at once.
void showPanel(engine::GameObject* panel) {
    if (!panel)
        return;
    panel->setActive(true);
    if (auto* group = panel->getComponent<engine::FadeGroup>()) {
        group->alpha = 0.0f;
        engine::tween::fade(*group, 1.0f, 1.0f);
    }
}

} // namespace

void DrugSupplier::onEnable() {
    // A purchase brought the supplier (back) to the city: its approach is armed for the visit.
    armTrigger();
}

void DrugSupplier::armTrigger() {
    // An earlier wait may still be polling. Left running, it would show the trigger by its own
    // check beside the new one.
    arm_.stop();
    if (!Trigger)
        return;
    if (!triggerOccupied()) {
        setShown(Trigger, true);
        return;
    }
    // Armed now, it would open the panel at once on the player standing in it.
    setShown(Trigger, false);
    // The handle is kept so that the next armTrigger can stop this wait.
    arm_ = startRoutine(armTriggerOnceLeft());
}

// Checks once per frame. The trigger object is hidden meanwhile, so this relies on a physics query
// at its place instead of on its own events.
Routine DrugSupplier::armTriggerOnceLeft() {
    while (triggerOccupied())
        co_await engine::nextFrame();
    setShown(Trigger, true);
}

// Asks the physics system what overlaps the trigger's volume and looks for a collider with a tag
// the trigger reacts to. A trigger with neither a box nor a sphere collider counts as empty, so it
// is armed at once.
bool DrugSupplier::triggerOccupied() const {
    engine::GameObject* trigger = Trigger.get();
    if (!trigger)
        return false;
    const engine::Transform& t = trigger->transform();
    // The absolute value keeps a mirrored, negatively scaled trigger from giving negative extents.
    const engine::Vec3 scale = glm::abs(t.lossyScale());
    std::vector<engine::Collider*> inside;
    // The box query takes half extents: a side of 4 at scale 2 is 8 long, so 4 is passed. A sphere
    // stays round, so its radius grows with the largest axis: radius 1 at scale (1, 2, 3) is
    // tested as 3. Trigger colliders are ignored, the approach trigger itself among them.
    if (const auto* box = trigger->getComponent<engine::BoxCollider>())
        inside =
            engine::Physics::overlapBox(t.transformPoint(box->center()), box->size() * scale * 0.5f,
                                        t.rotation(), engine::kAllLayers, engine::TriggerHandling::Ignore);
    else if (const auto* sphere = trigger->getComponent<engine::SphereCollider>())
        inside = engine::Physics::overlapSphere(t.transformPoint(sphere->center()),
                                                sphere->radius() * std::max({scale.x, scale.y, scale.z}),
                                                engine::kAllLayers, engine::TriggerHandling::Ignore);
    // The tags come from the trigger's own TriggerEvents, so this check and the trigger agree on
    // whom they react to. "Player" is the fallback when that component is absent.
    const auto* events = trigger->getComponent<TriggerEvents>();
    const std::vector<std::string> tags = events ? events->TriggerTags : std::vector<std::string>{"Player"};
    for (const engine::Collider* c : inside)
        for (const std::string& tag : tags)
            if (TriggerEvents::CheckTags(*c, tag))
                return true;
    return false;
}

void DrugSupplier::StartTask() {
    // A second opening while the panel still fills starts the list afresh.
    fill_.stop();
    fill_ = startRoutine(GetDataFromContainer());
    if (Panel)
        showPanel(Panel.get());
    else
        logMissing(*this, "Panel", "the goods cannot be handed over");
    // StartTask runs on every visit, but the listener must be added once. Without the flag, the
    // third visit would run ExitBtn three times for one click.
    if (ExitButton && !exitBound_) {
        Ref<DrugSupplier> self = this;
        ExitButton->onClick.addListener([self] {
            if (self)
                self->ExitBtn();
        });
        exitBound_ = true;
    }
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        generator->IsInteracting = true;
}

// Builds the list one row at a time, with a pause of 0.1 s after a row is made, so five lines take
// about half a second. Other code runs during those pauses, which is why lines and widgets are
// checked again afterwards.
Routine DrugSupplier::GetDataFromContainer() {
    if (!OrderedItems || OrderedItems->empty())
        co_return;
    // Removes the rows of an earlier or interrupted fill, which would otherwise stand beside the
    // new ones.
    DestroyPreviousItems();
    if (!BagItemPrefab || !BagItemDropper) {
        logMissing(*this, !BagItemPrefab ? "BagItemPrefab" : "BagItemDropper", "the goods cannot be listed");
        co_return;
    }
    // The lines to list are those pending now. A row dropped while later rows are still being
    // made takes its line out of the pending list; going by the list as it shrinks would skip
    // the line after it.
    const SupplierOrderList lines = *OrderedItems;
    for (const std::shared_ptr<SupplierOrderData>& line : lines) {
        // Lines are compared by pointer, so two separate purchases of the same drug stay two
        // lines. A line that has left the pending list since the copy was made gets no row.
        if (!line || std::find(OrderedItems->begin(), OrderedItems->end(), line) == OrderedItems->end())
            continue;
        item = *OrderedItems;
        engine::GameObject* rowObject = engine::instantiate(BagItemPrefab, Container.get());
        engine::GameObject* slotObject = engine::instantiate(BagItemDropper, ContainerDropper.get());
        bagItems* row = rowObject ? rowObject->getComponent<bagItems>() : nullptr;
        Dropper* slot = slotObject ? slotObject->getComponent<Dropper>() : nullptr;
        // Either object may exist without its component, so both are destroyed here; they are not
        // yet in the lists that DestroyPreviousItems clears.
        if (!row || !slot) {
            Log::warning("DrugSupplier on " + gameObject().path() + ": the " +
                         (!row ? "bag row" : "drop slot") + " template has no " +
                         (!row ? "bagItems" : "Dropper") + "; the goods cannot be listed");
            if (rowObject)
                gameObject().engine().destroy(rowObject);
            if (slotObject)
                gameObject().engine().destroy(slotObject);
            co_return;
        }
        if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
            generator->GetItemImage(line->ItemDrug, row->ItemImage.get());
        setLabel(row->ItemName.get(), drugItemName(line->ItemDrug));
        setLabel(row->ItemQuantity.get(), std::to_string(line->QuantityOfItemPlayerWants));
        // The row shares the line itself, not a copy, so the record that is handed over on a drop
        // is the one in the pending list.
        row->order = line;
        bagsWhichInstitated.push_back(rowObject);
        DropperWhichInstitated.push_back(slotObject);
        // Refs rather than raw pointers have to cross the wait below, since the row or slot may be
        // destroyed during it.
        Ref<bagItems> rowRef = row;
        Ref<Dropper> slotRef = slot;

        // The list places the row meanwhile; its drag takes that place as its home.
        co_await engine::waitSeconds(0.1f);
        if (!rowRef || !slotRef)
            continue;
        // The drag is switched on after the wait, because enabling it earlier would take a home
        // position from before the layout. Its target is the slot made together with this row.
        if (auto* drag = rowRef->gameObject().getComponent<UIDrag>()) {
            drag->setEnabled(true);
            drag->dropper = slotRef.get();
        } else {
            Log::warning("DrugSupplier on " + gameObject().path() +
                         ": the bag row has no UIDrag and cannot be dragged");
        }
        Ref<DrugSupplier> self = this;
        // One drop has two effects: this listener starts the closing routine with its
        // notification, and the next one hands the goods over.
        slotRef->OnDrop.addListener([self, rowRef, slotRef] {
            if (self)
                self->ClosePanel(rowRef.get(), slotRef.get());
        });
        slotRef->OnDrop.addListener([self, rowRef] {
            if (self && rowRef)
                self->AddToPlayerOwnedItems(rowRef.get());
        });
    }
}

// Destroys the spawned objects that still exist and then empties both lists, so that no later call
// goes over them again.
void DrugSupplier::DestroyPreviousItems() {
    engine::Engine& engine = gameObject().engine();
    for (const Ref<engine::GameObject>& g : bagsWhichInstitated)
        if (g)
            engine.destroy(g.get());
    for (const Ref<engine::GameObject>& g : DropperWhichInstitated)
        if (g)
            engine.destroy(g.get());
    bagsWhichInstitated.clear();
    DropperWhichInstitated.clear();
}

// Takes a share in the list instead of copying its lines. Lines the generator removes from it are
// therefore gone for ExitBtn's check as well.
void DrugSupplier::GetOrderList(std::shared_ptr<SupplierOrderList> data) {
    OrderedItems = std::move(data);
}

void DrugSupplier::AddToPlayerOwnedItems(bagItems* BagItem) {
    if (DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance())
        generator->SuccesfullyGetDrugFromSupplier(BagItem);
    else
        Log::warning("No DrugCustomerOrderGenerator is loaded: the collected goods have nowhere to go");
}

void DrugSupplier::ClosePanel(bagItems* bag, Dropper* drop) {
    startRoutine(ClosePanalIEnuminator(bag, drop));
}

// Follows up a drop with the tutorial request, the notification sound and the end of the
// interaction. The bag and the slot are not used, and Panel is not hidden here; ExitBtn does that.
Routine DrugSupplier::ClosePanalIEnuminator(bagItems*, Dropper*) {
    co_await engine::waitSeconds(0.0f);
    DrugDealerToturial::request(0.0f);
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    if (generator) {
        DrugMusic::play(generator->sounds.NotificationClip);
        generator->IsInteracting = false;
    }
}

void DrugSupplier::ExitBtn() {
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    // With nothing left to collect, the supplier's object is switched off and OnComplete is
    // raised. Enabling the object again arms the trigger through onEnable.
    if (!OrderedItems || OrderedItems->empty()) {
        gameObject().setActive(false);
        OnComplete.invoke();
    } else {
        armTrigger(); // for the next visit, once the player has walked off and comes back
    }
    setShown(Panel, false);
    if (generator)
        generator->IsInteracting = false;
}

namespace reflect = engine::reflect;

// OrderedItems is registered through its getter, which returns a copy of the lines, or an empty
// list for a null pointer. Changing that copy does not change the pending order.
KARVOSSA_REFLECT(DrugSupplier) {
    reflect::Class<DrugSupplier>("DrugSupplier")
        .base<engine::Behaviour>()
        .property("OrderedItems", &DrugSupplier::orderedItems)
        .field("BagItemPrefab", &DrugSupplier::BagItemPrefab)
        .field("BagItemDropper", &DrugSupplier::BagItemDropper)
        .field("Container", &DrugSupplier::Container)
        .field("ContainerDropper", &DrugSupplier::ContainerDropper)
        .field("Trigger", &DrugSupplier::Trigger)
        .field("Panel", &DrugSupplier::Panel)
        .field("ExitButton", &DrugSupplier::ExitButton)
        .field("OnComplete", &DrugSupplier::OnComplete)
        .field("item", &DrugSupplier::item)
        .field("bagsWhichInstitated", &DrugSupplier::bagsWhichInstitated)
        .field("DropperWhichInstitated", &DrugSupplier::DropperWhichInstitated)
        .op("StartTask", &DrugSupplier::StartTask)
        .op("DestroyPreviousItems", &DrugSupplier::DestroyPreviousItems)
        .op("AddToPlayerOwnedItems", &DrugSupplier::AddToPlayerOwnedItems)
        .op("ExitBtn", &DrugSupplier::ExitBtn);
}

} // namespace game
