/*
 * Connects a supplier entry's button to the supplier page: a click passes the entry itself to the
 * page, which reads the texts and the picture name from it.
 */
#include "game/business/drug_supplier_data_handler.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "game/business/business_util.h"
#include "game/business/drug_supplier_manager.h"

namespace game {

using engine::Ref;

void DrugSupplierDataHandler::start() {
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        logMissing(*this, "a Button on the same object", "the supplier entry cannot be clicked");
        return;
    }
    // The Ref is tested on the click, so an entry that is gone sends nothing.
    Ref<DrugSupplierDataHandler> self = this;
    button->onClick.addListener([self] {
        if (self)
            self->SendData();
    });
    // Raises the button's own event, so the automatic choice takes the same path as a click. It
    // has to follow addListener, or SendData would miss it.
    if (AutoClick)
        button->onClick.invoke();
}

// Without a published page the click has no effect, and nothing is kept for later.
void DrugSupplierDataHandler::SendData() {
    if (DrugSupplierManager* screen = DrugSupplierManager::instance())
        screen->GetData(this);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(DrugSupplierDataHandler) {
    reflect::Class<DrugSupplierDataHandler>("DrugSupplierDataHandler")
        .base<engine::Behaviour>()
        .field("AutoClick", &DrugSupplierDataHandler::AutoClick)
        .field("SupplierName", &DrugSupplierDataHandler::SupplierName)
        .field("SupplierImage", &DrugSupplierDataHandler::SupplierImage)
        .field("SupplierDetail", &DrugSupplierDataHandler::SupplierDetail)
        .op("SendData", &DrugSupplierDataHandler::SendData);
}

} // namespace game
