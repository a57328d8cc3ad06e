// Two small pieces that prepare a scene when it loads: CityActivator switches the city's
// environment (`Env`) on, and DestroyCamera removes the object it sits on (a camera left in a
// level for working on it, which the controller scene's camera replaces).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
}

namespace game {

class CityActivator : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Env;
    void awake() override;
};

class DestroyCamera : public engine::Behaviour {
public:
    void awake() override;
};

} // namespace game
