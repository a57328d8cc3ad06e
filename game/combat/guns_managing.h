// GunsManaging: which of the HUD's weapon buttons a scene offers: the weapon wheel and the
// fists, pistol and rifle buttons. SetGuns() (from authored events) shows the allowed ones and
// hides the others.
#pragma once

#include "engine/core/component.h"

namespace game {

class GunsManaging : public engine::Behaviour {
public:
    bool MainGunWheel = false;
    bool Fist = false;
    bool Pistol = false;
    bool Rifle = false;

    void SetGuns();
};

} // namespace game
