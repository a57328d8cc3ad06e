// Rifle: a Weapon that fires at FireRate shots per second of game time while the fire key (F)
// is held, and reloads on a press of the reload key (R) while the magazine is not full. A
// FireRate of 0 (or less) fires once and never again.
#pragma once

#include "game/combat/weapon.h"

namespace game {

class Rifle : public Weapon {
public:
    float FireRate = 0.0f;        // shots per second
    float NextTimeForFire = 0.0f; // game time of the next allowed shot

    void onEnable() override;
    void awake() override;
    void WeaponUpdate() override;
    void Fire() override;
    void DoReload() override;
};

} // namespace game
