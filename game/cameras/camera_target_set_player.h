// CameraTargetSetPlayer: points the virtual camera on its object at the player's model (follow,
// look-at or both) once the game manager is there.
#pragma once

#include "engine/core/component.h"

namespace game {

class CameraTargetSetPlayer : public engine::Behaviour {
public:
    bool SetFollow = true;
    bool SetLookAt = true;
    void onEnable() override;

private:
    engine::Routine waitForPlayer();
};

} // namespace game
