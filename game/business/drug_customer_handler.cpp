/*
 * Ties a mail row's button to the customer page and paints the row's status image green once its
 * order is complete.
 */
#include "game/business/drug_customer_handler.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/business/drug_customer_manager.h"

namespace game {

using engine::Log;
using engine::Ref;

// The generator adds its own two listeners right after creating the row, so this one comes third:
// the page is open and the state shown before the details are filled in.
void DrugCustomerHandler::start() {
    if (Btn) {
        Ref<DrugCustomerHandler> self = this;
        Btn->onClick.addListener([self] {
            if (self)
                self->SendData();
        });
    }
    IsMissionComplete();
}

void DrugCustomerHandler::SendData() {
    if (DrugCustomerManager* view = DrugCustomerManager::instance())
        view->GetData(this);
    else
        Log::warning("No DrugCustomerManager is loaded: the mail on " + gameObject().path() +
                     " cannot be shown");
}

// Only ever sets green and never resets the colour. Saved mails are put into Item before start
// runs, so a delivered one shows green from the beginning.
void DrugCustomerHandler::IsMissionComplete() {
    if (Item && Item->IsComplete && StatusImage)
        StatusImage->color = engine::Color(0.0f, 1.0f, 0.0f, 1.0f);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(DrugCustomerHandler) {
    reflect::Class<DrugCustomerHandler>("DrugCustomerHandler")
        .base<engine::Behaviour>()
        .field("IsActiveOrder", &DrugCustomerHandler::IsActiveOrder)
        .field("Item", &DrugCustomerHandler::Item)
        .field("CustomerDetail", &DrugCustomerHandler::CustomerDetail)
        .field("StatusImage", &DrugCustomerHandler::StatusImage)
        .field("Btn", &DrugCustomerHandler::Btn)
        .op("SendData", &DrugCustomerHandler::SendData)
        .op("IsMissionComplete", &DrugCustomerHandler::IsMissionComplete);
}

} // namespace game
