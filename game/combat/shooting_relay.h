// ShootingRelay: the player's shooting controller as a level's authored events reach it. The
// controller lives on the player in the controller scene, which a level's files cannot name;
// this relay in the level forwards a weapon change to the game manager's controller
// (GameManager.shooting), so that a mission hands the player a gun (GunChange(1): the pistol).
#pragma once

#include "engine/core/component.h"

namespace game {

class ShootingRelay : public engine::Behaviour {
public:
    void GunChange(int i);
};

} // namespace game
