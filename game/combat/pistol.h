// Pistol: a Weapon that fires once per press of the fire key (F) and reloads on a press of the
// reload key (R) while the magazine is not full. On-screen buttons hold the same keys.
#pragma once

#include "game/combat/weapon.h"

namespace game {

class Pistol : public Weapon {
public:
    void onEnable() override;
    void awake() override;
    void WeaponUpdate() override;
    void Fire() override;
    void DoReload() override;
};

} // namespace game
