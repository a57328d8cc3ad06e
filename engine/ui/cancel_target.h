// Marks a panel's back button: Esc or a gamepad's B (the menu "Cancel") presses the button
// of the topmost open panel that carries one (the pause panel's Resume, the phone's Close).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class Button;

class CancelTarget final : public Behaviour {
public:
    Ref<Button> button;
};

} // namespace engine
