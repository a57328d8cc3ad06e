// LandmarkPlace: puts a scene object on a landmark of the city when it wakes, so that scene
// files name places ("start.0", "dealer.supplier") instead of coordinates. The object (or the
// target, for a copy of a template that cannot carry components of its own) takes the
// landmark's position plus the offset (in the landmark's frame) and, when `face` is on, its
// facing. A landmark the city does not have is one error line naming the object and the name;
// the object then stays where the scene put it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <string>

namespace engine {

class CityBuilder;
class Transform;

class LandmarkPlace final : public Behaviour {
public:
    std::string landmark;
    Ref<Transform> target; // the object to place; this one when not set
    Vec3 offset{0.0f};
    bool face = true;
    Ref<CityBuilder> city; // the city to look in; the first in the loaded scenes when not set

    void awake() override;
    // Places the object now (awake does it once); false when the landmark is missing.
    bool place();
};

} // namespace engine
