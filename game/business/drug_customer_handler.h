// One mail row of the phone app's customer page: a click on its button shows the customer page
// (DrugCustomerManager), the mail's state and its details, in that order.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/business/game_data.h"

#include <memory>
#include <string>

namespace engine {
class Button;
class Image;
} // namespace engine

namespace game {

class DrugCustomerHandler : public engine::Behaviour {
public:
    bool IsActiveOrder = false;
    std::shared_ptr<CustomerOrderData> Item = std::make_shared<CustomerOrderData>();
    std::string CustomerDetail; // the detail text, {0} the wanted quantity and {1} the drug
    engine::Ref<engine::Image> StatusImage;
    engine::Ref<engine::Button> Btn;

    void start() override;

    void SendData();
    void IsMissionComplete();
};

} // namespace game
