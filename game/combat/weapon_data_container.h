// WeaponDataContainer: a shared data asset of the player's guns, the impact effects a shot
// leaves where it lands: on scenery (rock), on a vehicle and on a person.
#pragma once

#include "engine/reflect/template_ref.h"

namespace game {

struct WeaponDataContainer {
    engine::TemplateRef RockParticle;
    engine::TemplateRef ImpactParticle;
    engine::TemplateRef HumanHitParticle;
};

} // namespace game
