// Shows a mark (a padlock on a locked level's button) while the control on the same object
// cannot be pressed, and hides it while it can.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;

class DisabledMark final : public Behaviour {
public:
    Ref<GameObject> mark;

    void onEnable() override;
    void update() override;

private:
    void show();
};

} // namespace engine
