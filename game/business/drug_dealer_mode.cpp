/*
 * Checks the stored activity once, on waking; a later change of the preference neither hides the
 * object nor brings it back.
 */
#include "game/business/drug_dealer_mode.h"

#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"

namespace game {

using engine::Prefs;

void DrugDealerMode::awake() {
    if (Prefs::getInt("Activity") == 7)
        gameObject().setActive(false);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(DrugDealerMode) {
    reflect::Class<DrugDealerMode>("DrugDealerMode").base<engine::Behaviour>();
}

} // namespace game
