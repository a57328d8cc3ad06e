// The splash screen: after ten seconds it loads the main menu.
#pragma once

#include "engine/core/component.h"

namespace game {

class Splash : public engine::Behaviour {
public:
    void start() override;

private:
    engine::Routine toMainMenu();
};

} // namespace game
