// Align: lets authored events snap this object (the player character, typically) onto a
// marker, position and rotation in one step.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Transform;
}

namespace game {

class Align : public engine::Behaviour {
public:
    void AlignTransform(engine::Transform* t);
};

} // namespace game
