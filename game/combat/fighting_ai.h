// FightingAI: fists in place of the gun. On the enemy AI's attack timer it asks the character's
// melee bridge for an attack instead of shooting: the request is raised and left raised, so
// each attack of the combo chains to the next, and a combo still running refuses a new one.
// During a hit reaction it asks for nothing and the timer starts again.
#pragma once

#include "game/combat/enemy_ai_shooting.h"

namespace game {

class CombatMechanics;

class FightingAI : public EnemyAIShooting {
public:
    engine::Ref<CombatMechanics> Combat; // found at start

    // Its own start step: the melee bridge and the animator.
    void start() override;
    void firing() override;
};

} // namespace game
