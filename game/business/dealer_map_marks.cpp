/*
 * Derives the map markers from the order generator's state every frame, so no other code has to
 * switch them when a deal moves on. Without a generator the update ends early and leaves the
 * markers as they were.
 */
#include "game/business/dealer_map_marks.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "game/business/drug_customer.h"
#include "game/business/drug_customer_order_generator.h"
#include "game/business/drug_supplier.h"
#include "game/framework/map_marker.h"

namespace game {

using namespace engine;

MapMarker& DealerMapMarks::markerOn(GameObject& object, MapMarkerKind kind, const char* label) {
    // A marker already on the object is returned untouched, so its own kind and label win over the
    // defaults passed in.
    if (MapMarker* m = object.getComponent<MapMarker>())
        return *m;
    MapMarker& m = object.addComponent<MapMarker>();
    m.Kind = kind;
    m.Label = label;
    m.Shown = false;
    return m;
}

void DealerMapMarks::update() {
    DrugCustomerOrderGenerator* generator = DrugCustomerOrderGenerator::Instance();
    if (!generator)
        return;
    for (const Ref<DrugCustomer>& customer : generator->Customers) {
        if (!customer)
            continue;
        MapMarker& m = markerOn(customer->gameObject(), MapMarkerKind::Customer, "Customer");
        // Shown and Target are rewritten each frame, so a value set on them elsewhere lasts only
        // until the next update.
        m.Shown = customer->IsCustomerDeployed && !customer->goodsHandedOver();
        m.Target = m.Shown;
        m.TargetPriority = CustomerPriority;
    }
    if (DrugSupplier* supplier = generator->supplier.get()) {
        MapMarker& m = markerOn(supplier->gameObject(), MapMarkerKind::Supplier, "Supplier");
        // The list may be unset, so the pointer is tested before its contents.
        m.Shown = generator->OrderedItems && !generator->OrderedItems->empty();
        m.Target = m.Shown;
        m.TargetPriority = SupplierPriority;
    }
}

KARVOSSA_REFLECT(DealerMapMarks) {
    reflect::Class<DealerMapMarks>("DealerMapMarks")
        .base<Behaviour>()
        .field("SupplierPriority", &DealerMapMarks::SupplierPriority)
        .field("CustomerPriority", &DealerMapMarks::CustomerPriority);
}

} // namespace game
