// An interface element authored in a mission scene that belongs with the HUD's controls: once
// the controller scene is there, it moves under the HUD's controls group (so it fades and
// locks with the controls) and this component removes itself. Until then it checks each frame.
#pragma once

#include "engine/core/component.h"

namespace game {

class UISender : public engine::Behaviour {
public:
    void update() override;
};

} // namespace game
