// GunsData: the HUD's weapon buttons, a plain record the HUD holds (UIManager.gunsData): the
// weapon-wheel button that holds the selection, and the selection buttons by slot (0 fists,
// 1 pistol, 2 rifle). The weapon set-up of a scene (GunsManaging) shows the ones it offers.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"

#include <vector>

namespace game {

struct GunsData {
    engine::Ref<engine::GameObject> MainBtn;
    std::vector<engine::Ref<engine::GameObject>> GunsBtn;
};

// Registers the record once; the HUD's registration calls it.
void registerGunsData();

} // namespace game
