/*
 * Copies a chosen supplier's data into the panel's widgets and gives the buttons one shared panel
 * to reach. awake registers the panel, and GetData then fills it from the handler passed in,
 * keeping no link to that handler.
 */
#include "game/laptop/supplier_manager.h"

#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/laptop/supplier_data_handler.h"

namespace game {

using engine::Ref;

Ref<SupplierManager> SupplierManager::s_instance;

SupplierManager* SupplierManager::instance() {
    return s_instance.get();
}

// A later panel does not replace a live one; it can register only when the reference is empty.
void SupplierManager::awake() {
    if (!s_instance)
        s_instance = this;
}

// Null data leaves the previous supplier on show.
void SupplierManager::GetData(SupplierDataHandler* Data) {
    if (!Data)
        return;
    if (UI.supplierImage)
        UI.supplierImage->sprite = Data->SupplierImage;
    setLabel(UI.supplierNameTxt.get(), Data->SupplierName);
    setLabel(UI.supplierDetail.get(), Data->SupplierDetail);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(SupplierManager) {
    reflect::Record<SupplierUI>("SupplierUI")
        .field("supplierImage", &SupplierUI::supplierImage)
        .field("supplierNameTxt", &SupplierUI::supplierNameTxt)
        .field("supplierDetail", &SupplierUI::supplierDetail);
    reflect::Class<SupplierManager>("SupplierManager")
        .base<engine::Behaviour>()
        .field("UI", &SupplierManager::UI)
        .op("GetData", &SupplierManager::GetData);
}

} // namespace game
