// DealerMapMarks: what the dealer mode shows on the map. Each frame it makes the MapMarkers of
// the business's people follow its state: the customer of each accepted mail while deployed
// (gone as soon as the goods are handed over), and the supplier while bought goods wait there. Both
// are route targets; the supplier ranks first, since goods must be collected before they can
// be handed over, and among the customers the nearest wins. A marker the content did not place
// is added with the kind's defaults. It sits on the HUD's guide
// (the Minimap's object) and does nothing outside the dealer mode.
#pragma once

#include "engine/core/component.h"

namespace engine {
class GameObject;
}

namespace game {

class MapMarker;
enum class MapMarkerKind;

class DealerMapMarks : public engine::Behaviour {
public:
    int SupplierPriority = 2;
    int CustomerPriority = 1;

    void update() override;

    // The marker on an object, added (switched off until shown) when it has none.
    static MapMarker& markerOn(engine::GameObject& object, MapMarkerKind kind, const char* label);
};

} // namespace game
