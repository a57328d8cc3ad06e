// Deliveries: a customer waiting in the city for an accepted order, whose hand-over panel lists
// the bag for the player to drag the wanted drug onto the customer's drop zone
// (drug_customer_collect_item.h). A correct drop takes the wanted units from the bag; two
// seconds later the panel closes and the order is completed and paid, and three seconds after
// that the customer leaves.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/template_ref.h"
#include "game/business/bag_items.h"
#include "game/business/drug_customer_collect_item.h"
#include "game/business/game_data.h"

#include <memory>

namespace engine {
class Animator;
class Text;
class Transform;
} // namespace engine

namespace game {

class CameraFocus;

class DrugCustomer : public engine::Behaviour {
public:
    bool IsCustomerDeployed = false;
    std::shared_ptr<CustomerOrderData> ItemNeeded;
    engine::Ref<CameraFocus> Focus;
    engine::Ref<engine::Animator> CustomerAnim;
    engine::Ref<DrugCustomerCollectItem> CustomerCollector;
    engine::TemplateRef BagItemsPrefab;
    engine::Ref<engine::Transform> Container;
    engine::Ref<engine::GameObject> Panel; // the hand-over panel, with a fade group
    engine::Ref<engine::Text> CustomerRequiredQuantityTxt;
    engine::Ref<engine::Text> GivedQuantityTxt;
    engine::Ref<engine::Text> ItemName;
    engine::Event OnComplete;
    engine::Ref<bagItems> BagItem;
    std::shared_ptr<SupplierOrderData> item;
    int GivedCount = 0;
    int profitAmount = 0;
    int ActualAmount = 0;
    int TotalAmount = 0;

    void StartTask();
    engine::Routine GetDataFromContainer();
    void Deducting(bagItems* BagItem);
    engine::Routine SuccessfullyDone();
    engine::Routine DoneSupplying();
    void ClearAllPlayerBagItems();

private:
    engine::RoutineHandle listing_;
    std::shared_ptr<CustomerOrderData> delivered_; // the order whose goods went over last
};

} // namespace game
