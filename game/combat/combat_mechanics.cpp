/*
 * Starts a melee attack from a repeated call and turns the character to its nearest opponent as it
 * does. Attack copies three animator flags into fields and goes on only when there is input and
 * all three are false, so the animator's state decides when a new attack may begin. It relies on
 * awake having found the Animator; without one it returns at once. InitHitBox is separate from
 * this path and only hands a hit's data to the hit box.
 */
#include "game/combat/combat_mechanics.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "game/combat/hit_box.h"
#include "game/combat/hit_data.h"
#include "game/framework/qv_methods.h"

namespace game {

using namespace engine;

void CombatMechanics::awake() {
    m_Animator = gameObject().getComponent<Animator>();
    if (!m_Animator)
        Log::warning("CombatMechanics on '" + gameObject().path() +
                     "': no Animator on the object; it cannot attack");
}

void CombatMechanics::Attack() {
    Animator* animator = m_Animator.get();
    // A switched-off bridge (a dead fighter's) starts nothing, whoever still drives it.
    if (!animator || !isActiveAndEnabled())
        return;
    // Read before the input test, so that the copies stay current in frames without input too.
    AttackMode = animator->getBool("AttackMode");
    isAttacking = animator->getBool("IsAttacking");
    DamageReceiving = animator->getBool("DamageReceiving");
    if (!AttackInput || AttackMode || isAttacking || DamageReceiving)
        return;
    // Turned before the fade, so that the attack starts facing its opponent. With nobody in range
    // the heading stays as it is and the attack still plays.
    PlayerRotationTowardsEnemy();
    animator->crossFadeInFixedTime("Attack1", 0.1f);
}

void CombatMechanics::PlayerRotationTowardsEnemy() {
    Transform& self = transform();
    Origin = self.position();
    // Trigger volumes do not count as opponents. At the default mask of 0 no layer is searched, so
    // the character does not turn.
    std::vector<Collider*> near = Physics::overlapSphere(
        Origin, ShpereRadius, static_cast<std::uint32_t>(layerMask), TriggerHandling::Ignore);
    // The character's own volumes are not an opponent: facing them would turn it nowhere.
    std::erase_if(near, [&](Collider* c) { return !c || c->transform().isChildOf(self); });
    if (near.empty())
        return;
    if (Transform* target = Qv::QvMethods::GetClosestTranfrom(near, &self))
        Qv::QvMethods::LookAt(target->position(), &self);
}

// The box shares ownership of the data, and a null pointer empties it. Without a box the data is
// dropped.
void CombatMechanics::InitHitBox(std::shared_ptr<HitData> Data) {
    if (HitBox* box = m_HitBox.get())
        box->hitData = std::move(Data);
}

KARVOSSA_REFLECT(CombatMechanics) {
    reflect::Class<CombatMechanics>("CombatMechanics")
        .base<Behaviour>()
        .field("m_HitBox", &CombatMechanics::m_HitBox)
        .field("AttackInput", &CombatMechanics::AttackInput)
        .field("AttackMode", &CombatMechanics::AttackMode)
        .field("isAttacking", &CombatMechanics::isAttacking)
        .field("DamageReceiving", &CombatMechanics::DamageReceiving)
        .field("ShpereRadius", &CombatMechanics::ShpereRadius)
        .field("layerMask", &CombatMechanics::layerMask)
        .field("m_Animator", &CombatMechanics::m_Animator)
        .field("Origin", &CombatMechanics::Origin)
        .field("p", &CombatMechanics::p)
        .op("Attack", &CombatMechanics::Attack)
        .op("PlayerRotationTowardsEnemy", &CombatMechanics::PlayerRotationTowardsEnemy);
}

} // namespace game
