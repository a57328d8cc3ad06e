// A laptop shop customer in the city. When the player arrives (StartTask, from the approach
// volume's event) its panel lists the carried goods as bag rows; each row dropped on the
// customer's zone (customer_collect_drug_item.h) hands over one unit of the wanted type. When
// the wanted quantity has gone over, the customer's camera focus is ended (it is authored to end
// manually), OnComplete is raised and the panel closes.
//
// A customer serves one order in its lifetime: once done it takes no more drops and does not
// open again, a drop never takes more than one unit, and the units handed over never exceed the
// wanted quantity, so serving one customer leaves the goods carried for the next.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/template_ref.h"
#include "game/laptop/item_data_container.h"
#include "game/laptop/level_items.h"

namespace engine {
class Animator;
class Text;
class Transform;
} // namespace engine

namespace game {

class CameraFocus;
class CustomerCollectDrugItem;
class bagItems;

class Customer : public engine::Behaviour {
public:
    LevelItems DrugUserWant = LevelItems::Marijuana;
    engine::Ref<CameraFocus> Focus; // set to end manually
    engine::Ref<engine::Animator> CustomerAnim;
    engine::AssetRef<ItemDataContainer> PlayerOwnedDrugItems;
    engine::Ref<CustomerCollectDrugItem> CustomerCollector;
    engine::TemplateRef BagItemsPrefab; // a bag row with a disabled UIDrag
    engine::Ref<engine::Transform> Container;
    engine::Ref<engine::GameObject> Panel; // with a fade group
    engine::Ref<engine::Text> CustomerRequiredQuantityTxt;
    engine::Ref<engine::Text> GivedQuantityTxt;
    engine::Event OnComplete;
    engine::Ref<bagItems> BagItem;      // listed last
    engine::AssetRef<ItemCreator> item; // listed last
    int GivedCount = 0;

    void awake() override;

    void StartTask();
    engine::Routine GetDataFromContainer();
    void DeductSupplies();
    void Deducting();

    // The units this customer wants: those of the first owned record of the wanted type.
    int wantedQuantity() const;
    bool isDone() const { return done_; }

private:
    ItemCreator* wantedRecord() const;
    void clearRows();
    bool listening_ = false;
    bool done_ = false;
    engine::RoutineHandle listing_;
};

} // namespace game
