// PedestrianLook: what one pedestrian of the city looks like, drawn when it wakes from the run's
// seeded randomness so that the street is not one clone and a run repeats: skin, hair, shirt,
// trousers and shoes from their palettes, a height and a build, and some of its `clothes` (a
// jacket, a hat, a bag: objects under its bones) switched on, each by its own chance. An empty
// palette leaves that colour as the template has it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {
class GameObject;
class SkeletonFigure;
} // namespace engine

namespace game {

struct PedestrianClothing {
    engine::Ref<engine::GameObject> item;
    float chance = 0.3f; // of being worn
    // Items of the same group (a hat and a cap) are never worn together; 0 for none.
    int group = 0;
};

class PedestrianLook : public engine::Behaviour {
public:
    engine::Ref<engine::SkeletonFigure> figure; // the first one under the object when unset
    std::vector<engine::Color> skinColors;
    std::vector<engine::Color> hairColors;
    std::vector<engine::Color> shirtColors;
    std::vector<engine::Color> trousersColors;
    std::vector<engine::Color> shoesColors;
    engine::Vec2 height{0.92f, 1.08f}; // scale of the figure, min and max
    engine::Vec2 build{0.85f, 1.2f};
    std::vector<PedestrianClothing> clothes;

    void awake() override;
};

} // namespace game
