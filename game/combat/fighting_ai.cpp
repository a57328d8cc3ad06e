/*
 * Turns the inherited attack timer into melee requests. The base Fire counts the time and calls
 * the firing defined here, which never calls nextShot, so each full timer period makes one request
 * and no burst.
 */
#include "game/combat/fighting_ai.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "game/combat/combat_mechanics.h"

namespace game {

using namespace engine;

// The base start is not called, so its muzzle warning is not given for a fighter.
void FightingAI::start() {
    Combat = gameObject().getComponent<CombatMechanics>();
    Anim = gameObject().getComponent<Animator>();
    if (!Combat)
        Log::warning("FightingAI on '" + gameObject().path() +
                     "': no CombatMechanics on the object; it cannot fight");
}

void FightingAI::firing() {
    Animator* anim = Anim.get();
    if (anim && anim->getBool("DamageReceiving")) {
        TempAttactTime = 0.0f;
        return;
    }
    if (CombatMechanics* combat = Combat.get()) {
        combat->AttackInput = true;
        combat->Attack();
    }
}

KARVOSSA_REFLECT(FightingAI) {
    reflect::Class<FightingAI>("FightingAI").base<EnemyAIShooting>().field("Combat", &FightingAI::Combat);
}

} // namespace game
