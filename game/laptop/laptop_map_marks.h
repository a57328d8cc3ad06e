// LaptopMapMarks: what the laptop shop shows on the map: the supplier while ordered goods wait
// there, then each customer still to be served. Like the dealer mode's marks (dealer_map_marks.h)
// it drives the people's MapMarkers, adding them where the content placed none. It sits on the
// HUD's guide with the dealer mode's marks, and does nothing where there is no laptop shop.
#pragma once

#include "engine/core/component.h"

namespace game {

class LaptopMapMarks : public engine::Behaviour {
public:
    int SupplierPriority = 2;
    int CustomerPriority = 1;

    void update() override;

private:
    float next_ = 0.0f;
};

} // namespace game
