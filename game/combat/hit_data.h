// HitData: what one attack's hits carry. The record authored on an attack state (or a weapon)
// is shared, not copied: the attack state, its character's hit box and every receiver hold the
// same object, so what the attack writes on entry (its attacker, its recovery time) is what the
// receivers read.
#pragma once

#include "engine/core/object.h"

#include <string>

namespace engine {
class Animator;
}

namespace game {

struct HitData {
    float Damage = 0.0f;
    // Strength of the camera shake a struck character asks for.
    float CameraShakeImpact = 0.03f;
    float CameraShakeDelay = 0.2f; // authored; nothing reads it
    // The attacker's animator; melee attacks set it when their state is entered, so the
    // receiver can turn to the attacker and slow both down. Firearms leave it empty.
    engine::Ref<engine::Animator> Enemy;
    // The reaction state the receiver cross-fades to.
    std::string DamageAnimation;
    // Seconds the receiver ignores further hits; melee attacks overwrite it on entry.
    float RecoverTime = 0.0f;
    // Seconds receiver and attacker play at a tenth of their speed.
    float hitPause = 0.1f;
    bool overrideRecoverTime = false;
    float RecoveTimeOverride = 0.0f;

    float HitPause() const { return hitPause; }
};

// Registers the record once; the classes with HitData fields call it from their registration.
void registerHitData();

} // namespace game
