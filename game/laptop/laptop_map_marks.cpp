#include "game/laptop/laptop_map_marks.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "game/business/dealer_map_marks.h"
#include "game/framework/map_marker.h"
#include "game/laptop/customer.h"
#include "game/laptop/supplier.h"

namespace game {

using namespace engine;

void LaptopMapMarks::update() {
    // A scan of the loaded scenes: a few times a second is soon enough for a blip.
    if (Time::unscaledTime() < next_)
        return;
    next_ = Time::unscaledTime() + 0.2f;
    Engine& engine = gameObject().engine();
    // Customers and the supplier wait switched off until the activity's steps bring them out,
    // so inactive ones are visited too: their markers stay hidden until then.
    for (Customer* c : engine.findObjectsOfType<Customer>(true)) {
        MapMarker& m = DealerMapMarks::markerOn(c->gameObject(), MapMarkerKind::Customer, "Customer");
        m.Shown = !c->isDone();
        m.Target = m.Shown;
        m.TargetPriority = CustomerPriority;
    }
    for (Supplier* s : engine.findObjectsOfType<Supplier>(true)) {
        MapMarker& m = DealerMapMarks::markerOn(s->gameObject(), MapMarkerKind::Supplier, "Supplier");
        const ItemDataContainer* ordered = s->OrderedItems.get();
        m.Shown = ordered && !ordered->Container.empty();
        m.Target = m.Shown;
        m.TargetPriority = SupplierPriority;
    }
}

KARVOSSA_REFLECT(LaptopMapMarks) {
    reflect::Class<LaptopMapMarks>("LaptopMapMarks")
        .base<Behaviour>()
        .field("SupplierPriority", &LaptopMapMarks::SupplierPriority)
        .field("CustomerPriority", &LaptopMapMarks::CustomerPriority);
}

} // namespace game
