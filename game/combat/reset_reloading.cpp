#include "game/combat/reset_reloading.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/ik/second_hand_on_gun.h"
#include "engine/reflect/reflect.h"
#include "game/combat/shooting.h"
#include "game/combat/weapon.h"

namespace game {

using namespace engine;

void ResetReloading::onStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    auto* shooting = animator.gameObject().getComponent<Shooting>();
    Weapon* weapon = shooting ? shooting->CurrentWeapon.get() : nullptr;
    if (!weapon || !weapon->IsReloading)
        return;
    weapon->IsReloading = false;
    // A gun that is still out holds on with both hands again; one put away gets its hand back
    // from the draw.
    if (weapon->isActiveAndEnabled())
        if (SecondHandOnGun* hand = weapon->SecondHand.get())
            hand->setEnabled(true);
}

KARVOSSA_REFLECT(ResetReloading) {
    reflect::Class<ResetReloading>("ResetReloading").base<StateMachineBehaviour>();
}

} // namespace game
