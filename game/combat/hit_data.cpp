/*
 * Makes HitData known to the reflection system by field name, through one function that the
 * record's own registration and the classes holding a HitData can both call.
 */
#include "game/combat/hit_data.h"

#include "engine/anim/animator.h"
#include "engine/reflect/reflect.h"

namespace game {

void registerHitData() {
    // The function-local static runs the lambda on the first call only, so several classes may ask
    // for the record in any order without adding it twice.
    static const bool registered = [] {
        engine::reflect::Record<HitData>("HitData")
            .field("Damage", &HitData::Damage)
            .field("CameraShakeImpact", &HitData::CameraShakeImpact)
            .field("CameraShakeDelay", &HitData::CameraShakeDelay)
            .field("Enemy", &HitData::Enemy)
            .field("DamageAnimation", &HitData::DamageAnimation)
            .field("RecoverTime", &HitData::RecoverTime)
            .field("hitPause", &HitData::hitPause)
            .field("overrideRecoverTime", &HitData::overrideRecoverTime)
            .field("RecoveTimeOverride", &HitData::RecoveTimeOverride)
            .property("HitPause", &HitData::HitPause);
        return true;
    }();
    (void)registered;
}

KARVOSSA_REFLECT(HitData) {
    registerHitData();
}

} // namespace game
