// The laptop shop's supplier in the city. When the player arrives (StartTask, from the approach
// volume's event) its panel lists each ordered goods record as a bag row with a slot of its own;
// dragging the row onto its slot collects the goods: two seconds later the panel fades out, the
// goods counter moves into the record's carried units, and a second after that OnComplete is
// raised. The bag row, its drag and the pairing slot are the business's (bag_items.h,
// ui_drag.h, collect_drug_item.h).
//
// Only types with units waiting are listed, so an empty counter gives an empty panel that never
// completes; a hand-over in progress is not listed again, and the goods stay in the counter until
// the moment they move, so a supplier switched off midway loses nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/template_ref.h"
#include "game/laptop/item_data_container.h"

#include <vector>

namespace engine {
class Transform;
}

namespace game {

class Dropper;
class bagItems;

class Supplier : public engine::Behaviour {
public:
    engine::AssetRef<ItemDataContainer> OrderedItems;
    engine::AssetRef<ItemDataContainer> PlayerOwnedItems;
    engine::TemplateRef BagItemPrefab;  // a bag row with a disabled UIDrag
    engine::TemplateRef BagItemDropper; // a drop slot with a Dropper or CollectDrugItem
    engine::Ref<engine::Transform> Container;
    engine::Ref<engine::Transform> ContainerDropper;
    engine::Ref<engine::GameObject> Panel; // with a fade group
    engine::Event OnComplete;
    engine::Ref<bagItems> BagItem;      // spawned last
    engine::Ref<Dropper> Drop;          // spawned last
    engine::AssetRef<ItemCreator> item; // listed last

    void awake() override;

    void StartTask();
    engine::Routine GetDataFromContainer();
    void ClosePanel();
    engine::Routine ClosePanalIEnuminator();
    void AddToPlayerOwnedItems();

    // The drop was made and the hand-over is closing.
    bool isClosing() const { return closing_.running(); }

private:
    void destroySpawned();
    std::vector<engine::Ref<engine::GameObject>> spawned_;
    engine::RoutineHandle listing_;
    engine::RoutineHandle closing_;
};

} // namespace game
