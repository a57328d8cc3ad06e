// The body colour of a vehicle: `color` is written to the colour field of each listed part
// (the RenderShapes of its body panels, or anything with a "color" field) when the vehicle
// wakes up and whenever setColor() is called. With `randomColor` and a palette, each copy
// picks its colour from the palette, from the run's seeded randomness, so traffic varies and
// a run repeats.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {

class VehiclePaint final : public Behaviour {
public:
    Color color{0.8f, 0.1f, 0.1f, 1.0f};
    std::vector<Ref<Component>> parts;
    std::vector<Color> palette;
    bool randomColor = false;

    void setColor(Color c);
    void awake() override;

private:
    void apply();
};

} // namespace engine
