// The customer page of the phone app: the detail view that shows the open mail (a
// DrugCustomerHandler row of the list), the player's stock of the wanted drug and the Got It
// button that accepts it. Its small record, the DrugCustomerUI widgets, lives here beside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/business/drug_customer_handler.h"

#include <memory>
#include <vector>

namespace engine {
class Button;
class Text;
} // namespace engine

namespace game {

struct DrugCustomerUI {
    engine::Ref<engine::GameObject> NotEnoughItemPanel;
    engine::Ref<engine::GameObject> NotEnoughEnoughItemsToAcptOrder;
    engine::Ref<engine::GameObject> ThreeOrderAtATime;
    engine::Ref<engine::Text> CustomerDetailTxt;
    engine::Ref<engine::Text> UserDetailTxt;
    engine::Ref<engine::Text> ItemTxt;
    // Shown when every customer in the city already waits for an order, so none can take this one.
    engine::Ref<engine::GameObject> NoFreeCustomerPanel;
};

class DrugCustomerManager : public engine::Behaviour {
public:
    // The first one created keeps the place.
    static DrugCustomerManager* instance();

    DrugCustomerUI UI;
    engine::Ref<DrugCustomerHandler> data;
    int OwnedRequiredItemQuantity = 0;
    engine::Ref<engine::Button> CurrentBtn;
    // The order generator's accepted orders (the same list).
    std::shared_ptr<std::vector<engine::Ref<DrugCustomerHandler>>> CurrentOrders;

    void awake() override;

    void GetData(DrugCustomerHandler* Data);
    void ButtonInteractable(DrugCustomerHandler* Data);
    void GotIt();
    bool CanRecieveOrder();
    void CheckIfUserHasTheRequirdItem();
    void CheckIfPlayerHowMuchItemPlayerHas();

private:
    // The accepted orders, taken from the generator if it was created after this view.
    std::vector<engine::Ref<DrugCustomerHandler>>* orders();
    static engine::Ref<DrugCustomerManager> s_instance;
};

} // namespace game
