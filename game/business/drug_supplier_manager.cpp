/*
 * Publishes the supplier page and fills its widgets from the entry passed in. The basket reaches
 * the same page through instance() to write its total.
 */
#include "game/business/drug_supplier_manager.h"

#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/business/drug_supplier_data_handler.h"

namespace game {

using engine::Ref;

Ref<DrugSupplierManager> DrugSupplierManager::s_instance;

DrugSupplierManager* DrugSupplierManager::instance() {
    return s_instance.get();
}

// Publishing happens in awake, so the page can be found by entries whose start comes later.
void DrugSupplierManager::awake() {
    if (!s_instance)
        s_instance = this;
}

// Copies the entry's values into the widgets and keeps no pointer to the entry. TotalAmountText is
// left alone, because DrugItemsManager writes it.
void DrugSupplierManager::GetData(DrugSupplierDataHandler* Data) {
    if (!Data)
        return;
    if (UI.supplierImage)
        UI.supplierImage->sprite = Data->SupplierImage;
    setLabel(UI.supplierNameTxt.get(), Data->SupplierName);
    setLabel(UI.supplierDetail.get(), Data->SupplierDetail);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(DrugSupplierManager) {
    // The widget record is registered along with the page, whose UI field has that type.
    reflect::Record<DrugSupplierUI>("DrugSupplierUI")
        .field("supplierImage", &DrugSupplierUI::supplierImage)
        .field("supplierNameTxt", &DrugSupplierUI::supplierNameTxt)
        .field("supplierDetail", &DrugSupplierUI::supplierDetail)
        .field("TotalAmountText", &DrugSupplierUI::TotalAmountText);
    reflect::Class<DrugSupplierManager>("DrugSupplierManager")
        .base<engine::Behaviour>()
        .field("UI", &DrugSupplierManager::UI)
        .op("GetData", &DrugSupplierManager::GetData);
}

} // namespace game
