// The mode selection screen: back to the main menu, the story mode's level selection, or the
// dealer mode (activity 7 in the city).
#pragma once

#include "engine/core/component.h"

namespace game {

class ModeSelection : public engine::Behaviour {
public:
    void start() override;
    void OnClick_Back();
    void StoryMode();
    void DrugDealer();
};

} // namespace game
