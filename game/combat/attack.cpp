/*
 * Drives one attack from the animator's state callbacks. Entry finds the fighter and body on the
 * animated object, fills in the hit record and hands it to the hit box; each update turns
 * normalised time into window flags, writes them to the animator and decides whether to chain. The
 * record is shared by pointer with the box, so a hit reads what entry wrote. Update, move and exit
 * rely on the references cached at entry.
 */
#include "game/combat/attack.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "game/combat/combat_mechanics.h"
#include "game/combat/hit_box.h"
#include "game/combat/hit_data.h"
#include "game/sound/audio_clip_player.h"

namespace game {

using namespace engine;

namespace {

// With a range of 0.2 to 0.5, both 0.2 and 0.5 count as outside, and a range whose ends are equal
// never opens.
bool inside(const MinMax& range, float t) {
    return range.min < t && t < range.max;
}

} // namespace

Attack::Attack() : hitData(std::make_shared<HitData>()) {}

void Attack::setHitBox(bool open) {
    CombatMechanics* combat = m_CombatMechanics.get();
    if (HitBox* box = combat ? combat->m_HitBox.get() : nullptr)
        box->_state = open ? HitBox::ColliderState::Open : HitBox::ColliderState::Closed;
}

void Attack::onStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    GameObject& owner = animator.gameObject();
    m_CombatMechanics = owner.getComponent<CombatMechanics>();
    m_Rigidbody = owner.getComponent<Rigidbody>();
    IsAudioPlayed = false;
    if (hitData) {
        // The receiver's CharacterHealth::Damage reads this as the attacker to turn to and slow
        // down. As an example of the time below, a pause of 0.1 and a window of 0.2 to 0.5 give
        // 0.1 + 0.3 = 0.4.
        hitData->Enemy = &animator;
        // The window's length is a share of the state, used as seconds as it stands: the
        // recovery then always outlasts the hit pause that starts with it.
        hitData->RecoverTime =
            hitData->hitPause +
            (hitData->overrideRecoverTime ? hitData->RecoveTimeOverride : AttackRange.max - AttackRange.min);
    }
    // A state without a fighter under it (no CombatMechanics, or no hit box) plays as a plain
    // animation: there is no box to hand the record to.
    if (CombatMechanics* combat = m_CombatMechanics.get())
        if (HitBox* box = combat->m_HitBox.get())
            box->hitData = hitData;
    ToNext = false;
    animator.setBool("AttackMode", true);
    animator.setBool("IsAttacking", true);
}

void Attack::onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int) {
    const float t = state.normalizedTime;
    animator.setBool("AttackMode", true);
    animator.setBool("IsAttacking", true);
    isAttacking = inside(AttackRange, t);
    FreezeRotation = 0.1f < t && t < 0.85f;
    if (isAttacking) {
        if (!IsAudioPlayed) {
            // Latched before the lookup, so an object without a player is not searched again on
            // each frame of the window.
            IsAudioPlayed = true;
            if (auto* player = animator.gameObject().getComponent<AudioClipPlayer>())
                player->PlayerWoshSound(AttackAudio);
        }
        setHitBox(true);
    } else {
        setHitBox(false);
    }
    // Replaces the true written at the top, so after an update the flag follows the hit window and
    // not the whole state.
    animator.setBool("IsAttacking", isAttacking);
    animator.setBool("FreezeRotation", FreezeRotation);

    CombatMechanics* combat = m_CombatMechanics.get();
    if (!combat || !combat->AttackInput) {
        canNextAttack = false;
        return;
    }
    canNextAttack = t > NextAttackTime;
    // ToNext stops a second cross-fade while this state still updates during the 0.1 s blend. With
    // NextAttackTime at 0.6, a request seen at 0.5 does nothing, but one still held at 0.61
    // chains.
    if (canNextAttack && !ToNext) {
        if (!NextAttack.empty()) {
            animator.crossFadeInFixedTime(NextAttack, 0.1f);
            combat->PlayerRotationTowardsEnemy();
        }
        ToNext = true;
    }
}

void Attack::onStateMove(Animator&, const AnimatorStateInfo& state, int) {
    Rigidbody* body = m_Rigidbody.get();
    // Direction is in the body's own frame and the rotation turns it to world space, so the push
    // follows the way the fighter faces.
    if (body && inside(Range, state.normalizedTime))
        body->addForce(body->rotation() * Direction, m_ForceMode);
}

void Attack::onStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    // The state can be left in the middle of its window, and no later update would then close the
    // box.
    setHitBox(false);
    animator.setBool("AttackMode", false);
    animator.setBool("IsAttacking", false);
}

KARVOSSA_REFLECT(Attack) {
    registerMinMax();
    registerHitData();
    reflect::Class<Attack>("Attack")
        .base<StateMachineBehaviour>()
        .field("AttackRange", &Attack::AttackRange)
        .field("NextAttackTime", &Attack::NextAttackTime)
        .field("NextAttack", &Attack::NextAttack)
        .field("hitData", &Attack::hitData)
        .field("Range", &Attack::Range)
        .field("m_ForceMode", &Attack::m_ForceMode)
        .field("Direction", &Attack::Direction)
        .field("AttackAudio", &Attack::AttackAudio)
        .field("IsAudioPlayed", &Attack::IsAudioPlayed)
        .field("isAttacking", &Attack::isAttacking)
        .field("FreezeRotation", &Attack::FreezeRotation)
        .field("canNextAttack", &Attack::canNextAttack)
        .field("ToNext", &Attack::ToNext)
        .field("AttackMode", &Attack::AttackMode)
        .field("m_Rigidbody", &Attack::m_Rigidbody)
        .field("m_CombatMechanics", &Attack::m_CombatMechanics);
}

} // namespace game
