/*
 * Wires a customer button to the laptop's customer panel. On start it adds a click listener to the
 * Button on the same object, and each press hands this handler to CustomerManager, which reads the
 * order from it and later raises OnOrderAccepted on it.
 */
#include "game/laptop/customer_handler.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "game/business/business_util.h"
#include "game/laptop/customer_manager.h"

namespace game {

using engine::Ref;

void CustomerHandler::start() {
    // A missing Item is only reported and the button is wired all the same:
    // CustomerManager::GetData() returns at once for such a handler, so a press leaves the panel
    // as it was.
    if (!Item)
        logMissing(*this, "Item", "the customer's order cannot be accepted");
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        logMissing(*this, "a Button on the same object", "the customer cannot be chosen");
        return;
    }
    Ref<CustomerHandler> self = this;
    button->onClick.addListener([self] {
        if (self)
            self->SendData();
    });
}

void CustomerHandler::SendData() {
    if (CustomerManager* panel = CustomerManager::instance())
        panel->GetData(this);
    else
        engine::Log::warning("No CustomerManager is loaded: the customer on " + gameObject().path() +
                             " cannot be shown");
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(CustomerHandler) {
    reflect::Class<CustomerHandler>("CustomerHandler")
        .base<engine::Behaviour>()
        .field("Item", &CustomerHandler::Item)
        .field("CustomerDetail", &CustomerHandler::CustomerDetail)
        .field("OnOrderAccepted", &CustomerHandler::OnOrderAccepted)
        .op("SendData", &CustomerHandler::SendData);
}

} // namespace game
