// Buying from the supplier: the supplier character in the city, whose hand-over panel lists
// every pending line as a bag row to drag onto its own slot. (The supplier page of the phone
// app is DrugSupplierManager, with its entries, DrugSupplierDataHandler.)
//
// The approach trigger switches itself off when the player walks in. It is armed again when a
// visit ends with lines left and whenever a purchase brings the supplier back, but only once
// nobody it reacts to stands inside it: the next visit begins when the player comes back.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/template_ref.h"
#include "game/business/business_util.h"

#include <memory>
#include <vector>

namespace engine {
class Button;
class Transform;
} // namespace engine

namespace game {

class Dropper;
class bagItems;

class DrugSupplier : public engine::Behaviour {
public:
    // The pending supplier order; after a purchase, the order generator's own list.
    std::shared_ptr<SupplierOrderList> OrderedItems = std::make_shared<SupplierOrderList>();
    engine::TemplateRef BagItemPrefab;  // a bag row with a disabled UIDrag
    engine::TemplateRef BagItemDropper; // a drop slot
    engine::Ref<engine::Transform> Container;
    engine::Ref<engine::Transform> ContainerDropper;
    engine::Ref<engine::GameObject> Trigger; // the approach trigger; its event calls StartTask
    engine::Ref<engine::GameObject> Panel;   // the hand-over panel, with a fade group
    engine::Ref<engine::Button> ExitButton;
    engine::Event OnComplete;
    SupplierOrderList item; // the pending lines as they were when the last row was spawned
    std::vector<engine::Ref<engine::GameObject>> bagsWhichInstitated;
    std::vector<engine::Ref<engine::GameObject>> DropperWhichInstitated;

    void onEnable() override;

    void StartTask();
    engine::Routine GetDataFromContainer();
    void DestroyPreviousItems();
    void GetOrderList(std::shared_ptr<SupplierOrderList> data);
    void AddToPlayerOwnedItems(bagItems* BagItem);
    void ClosePanel(bagItems* bag, Dropper* drop);
    engine::Routine ClosePanalIEnuminator(bagItems* bag, Dropper* drop);
    void ExitBtn();

    SupplierOrderList orderedItems() const { return OrderedItems ? *OrderedItems : SupplierOrderList{}; }

private:
    void armTrigger();
    engine::Routine armTriggerOnceLeft();
    bool triggerOccupied() const;

    bool exitBound_ = false;
    engine::RoutineHandle fill_;
    engine::RoutineHandle arm_;
};

} // namespace game
