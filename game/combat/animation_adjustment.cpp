/*
 * Applies a weapon's pose when the component is enabled and reverts it when disabled. Enabling
 * fills in references that are still empty and starts a routine that sets the animator integer and
 * the strafe flag, polls the draw state frame by frame, and then switches the solvers on. The
 * animator and motor belong to the player rather than to the weapon, so what is written to them
 * outlasts this object unless onDisable resets it.
 */
#include "game/combat/animation_adjustment.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/limb_ik.h"
#include "engine/ik/second_hand_on_gun.h"
#include "engine/reflect/reflect.h"
#include "game/framework/game_manager.h"
#include "game/player/character_controller.h"

namespace game {

using namespace engine;

void AnimationAdjustment::awake() {
    findParts();
}

// Fills only empty references, so authored ones win, and the repeat call from onEnable retries
// what awake could not find. The motor is looked up on the animator's object, so Anim has to be
// resolved before it.
void AnimationAdjustment::findParts() {
    GameObject& self = gameObject();
    if (!SecondHand)
        SecondHand = self.getComponent<SecondHandOnGun>();
    if (!aimIk)
        aimIk = self.getComponent<AimIK>();
    if (!Limb)
        Limb = self.getComponent<LimbIK>();
    if (!Anim)
        if (GameManager* gm = GameManager::Instance())
            Anim = gm->Player;
    if (!m_Character)
        if (Animator* a = Anim.get())
            m_Character = a->gameObject().getComponent<Qv::CharacterController>();
}

void AnimationAdjustment::onEnable() {
    findParts();
    startRoutine(draw());
}

Routine AnimationAdjustment::draw() {
    drawing_ = true;
    if (Animator* a = Anim.get()) {
        a->setInteger("State", State);
        if (!EquipAnimName.empty())
            a->crossFadeInFixedTime(EquipAnimName, 0.0f);
    }
    if (Qv::CharacterController* motor = m_Character.get())
        motor->Strafe = IsStrafe;
    // The cross-fade was only just requested: without this frame the name check below could still
    // see the previous state and end the wait at once.
    co_await nextFrame();
    // The draw state lives on the weapon layer: that layer's current state tells when it has
    // played out. A graph without it (or no animator) ends the wait at once.
    for (;;) {
        Animator* a = Anim.get();
        if (!a || EquipAnimName.empty())
            break;
        int layer = -1;
        // The lowest layer that has the state is the one watched.
        for (int l = 0; l < a->layerCount(); ++l)
            if (a->hasState(l, EquipAnimName)) {
                layer = l;
                break;
            }
        if (layer < 0 || a->currentStateInfo(layer).name != EquipAnimName)
            break;
        co_await nextFrame();
    }
    // Each way out of the loop leads here, so a missing animator or draw state still brings the
    // solvers on.
    drawing_ = false;
    if (LimbIK* limb = Limb.get())
        limb->bendModifierWeight = 1.0f;
    if (AimIK* aim = aimIk.get())
        aim->setEnabled(true);
    if (SecondHandOnGun* hand = SecondHand.get())
        hand->setEnabled(true);
}

void AnimationAdjustment::onDisable() {
    // A routine stopped in mid-wait does not reach its own reset of this flag.
    drawing_ = false;
    if (Animator* a = Anim.get())
        a->setInteger("State", 0);
    if (Qv::CharacterController* motor = m_Character.get())
        motor->Strafe = false;
    if (AimIK* aim = aimIk.get())
        aim->setEnabled(false);
    if (SecondHandOnGun* hand = SecondHand.get())
        hand->setEnabled(false);
    if (LimbIK* limb = Limb.get())
        limb->bendModifierWeight = 0.0f;
}

KARVOSSA_REFLECT(AnimationAdjustment) {
    reflect::Class<AnimationAdjustment>("AnimationAdjustment")
        .base<Behaviour>()
        .field("State", &AnimationAdjustment::State)
        .field("IsStrafe", &AnimationAdjustment::IsStrafe)
        .field("EquipAnimName", &AnimationAdjustment::EquipAnimName)
        .field("ReloadAnimName", &AnimationAdjustment::ReloadAnimName)
        .field("ShootAnimName", &AnimationAdjustment::ShootAnimName)
        .field("Anim", &AnimationAdjustment::Anim)
        .field("m_Character", &AnimationAdjustment::m_Character)
        .field("SecondHand", &AnimationAdjustment::SecondHand)
        .field("aimIk", &AnimationAdjustment::aimIk)
        .field("Limb", &AnimationAdjustment::Limb)
        .property("drawing", &AnimationAdjustment::drawing);
}

} // namespace game
