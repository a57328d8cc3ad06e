/*
 * Registers the effects record with reflection under its own field names, so that authored weapon
 * data can fill its templates by name.
 */
#include "game/combat/weapon_data_container.h"

#include "engine/reflect/reflect.h"

namespace game {

KARVOSSA_REFLECT(WeaponDataContainer) {
    engine::reflect::Record<WeaponDataContainer>("WeaponDataContainer")
        .field("RockParticle", &WeaponDataContainer::RockParticle)
        .field("ImpactParticle", &WeaponDataContainer::ImpactParticle)
        .field("HumanHitParticle", &WeaponDataContainer::HumanHitParticle);
}

} // namespace game
