/*
 * Connects a supplier button to the panel that shows its details. start hooks the button's click
 * to SendData, which passes this component to the current SupplierManager, and the panel reads the
 * texts and picture from it at that moment.
 */
#include "game/laptop/supplier_data_handler.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "game/business/business_util.h"
#include "game/laptop/supplier_manager.h"

namespace game {

using engine::Ref;

void SupplierDataHandler::start() {
    auto* button = gameObject().getComponent<engine::Button>();
    if (!button) {
        logMissing(*this, "a Button on the same object", "the supplier cannot be chosen");
        return;
    }
    // The button's listener list may outlast this component, so the click checks a reference
    // before calling.
    Ref<SupplierDataHandler> self = this;
    button->onClick.addListener([self] {
        if (self)
            self->SendData();
    });
}

// The panel is looked up at each press, so it may be loaded after this button started.
void SupplierDataHandler::SendData() {
    if (SupplierManager* panel = SupplierManager::instance())
        panel->GetData(this);
    else
        engine::Log::warning("No SupplierManager is loaded: the supplier on " + gameObject().path() +
                             " cannot be shown");
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(SupplierDataHandler) {
    reflect::Class<SupplierDataHandler>("SupplierDataHandler")
        .base<engine::Behaviour>()
        .field("SupplierName", &SupplierDataHandler::SupplierName)
        .field("SupplierImage", &SupplierDataHandler::SupplierImage)
        .field("SupplierDetail", &SupplierDataHandler::SupplierDetail)
        .op("SendData", &SupplierDataHandler::SendData);
}

} // namespace game
