/*
 * Takes a fighter from a hit through its reaction to its death. Damage plays the reaction, passes
 * the loss to loseHealth and starts two timed routines, one slowing both fighters and one refusing
 * further hits; loseHealth calls die at the health limit, and die shuts the character down through
 * stopThinking. IsDead and Recovering gate Damage, and paused_ lists the animators slowed from
 * here so that switching the object off can restore them. The steps use references found in start,
 * so it has to run first.
 */
#include "game/combat/character_health.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "game/cameras/camera_manager.h"
#include "game/combat/ai_controller.h"
#include "game/combat/character_ragdoll.h"
#include "game/combat/combat_mechanics.h"
#include "game/combat/enemy.h"
#include "game/combat/hit_box.h"
#include "game/combat/hit_data.h"
#include "game/framework/activity_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/player_control.h"
#include "game/framework/qv_methods.h"
#include "game/framework/ui_manager.h"
#include "game/player/step_trigger.h"
#include "game/sound/audio_clip_player.h"

namespace game {

using namespace engine;

void CharacterHealth::start() {
    GameObject& self = gameObject();
    m_Animator = self.getComponent<Animator>();
    m_Rigidbody = self.getComponent<Rigidbody>();
    col = self.getComponent<Collider>();
    Audio = self.getComponent<AudioSource>();
    AiController = self.getComponent<AIController>();
    AI = self.getComponent<Enemy>();
    UI = UIManager::Instance();
    if (GameManager* gm = GameManager::Instance())
        playertarget = gm->playerTransform();
    currentHealth = MaxHealth;
    if (Slider* bar = PlayerHealthSlider.get()) {
        // The maximum goes first: a bar that clamps to its range would otherwise cut a health of
        // 250 down to an old maximum of 100.
        bar->setMaxValue(MaxHealth);
        bar->setValue(currentHealth);
    }
    if (!m_Animator || !col)
        Log::warning("CharacterHealth on '" + self.path() +
                     "': the character needs an Animator and a collider" +
                     " for its reactions and its death");
}

void CharacterHealth::Damage(HitData& Data) {
    // A refused hit leaves no trace: no health loss, no animation and no event. A swing that
    // touches the character again during its recovery therefore costs health once.
    if (IsDead || Recovering)
        return;
    Animator* animator = m_Animator.get();
    if (animator) {
        animator->setBool("DamageReceiving", true);
        animator->crossFadeInFixedTime(Data.DamageAnimation, 0.1f);
    }
    if (ParticleEffect* p = HitParticles.get())
        p->play();
    // A fatal loss runs die, and with it OnDead, inside this call. The reaction's cross-fade has
    // to be requested before it, or it would replace "Die". The rest of the hit still follows, so
    // OnDamage comes after OnDead.
    loseHealth(Data.Damage);
    // The record is shared with the attack that is still running: take what is needed now.
    const Ref<Animator> attacker = Data.Enemy;
    if (Animator* enemy = attacker.get()) {
        Qv::QvMethods::LookAt(enemy->transform().position(), &transform());
        startRoutine(hitPause(Data.hitPause, attacker));
    }
    startRoutine(recovery(Data.RecoverTime));
    if (CameraManager* cameras = CameraManager::Instance())
        cameras->Shake(Data.CameraShakeImpact);
    EnemyAnim = attacker;
    OnDamage.invoke();
}

void CharacterHealth::loseHealth(float d) {
    currentHealth -= d;
    if (Slider* bar = PlayerHealthSlider.get()) {
        // A punch still running would start the next one from a swollen scale, and two value
        // tweens would fight over the bar: the earlier ones end first.
        tween::killTweensOf(bar->transform(), true);
        tween::killTweensOf(*bar);
        tween::punchScale(bar->transform(), Vec3(0.1f), 0.5f, 10, 1.0f);
        tween::value(*bar, currentHealth, 1.0f);
    }
    // An enemy whose Damaged flag is already up is not told again.
    if (Enemy* ai = AI.get(); ai && !IsPlayer && !ai->Damaged)
        ai->SetDetectionAfterHit();
    // The limit itself is fatal: with MinHealth 0, a hit of 30 on 30 health kills. Health is not
    // clamped, so a hit of 40 leaves -10.
    if (currentHealth <= MinHealth)
        die();
}

void CharacterHealth::die() {
    // Set before the event, so listeners already see the character as dead and a Damage call made
    // from one of them is refused.
    IsDead = true;
    OnDead.invoke();
    if (Collider* c = col.get())
        c->setEnabled(false);
    if (Animator* animator = m_Animator.get())
        animator->crossFadeInFixedTime("Die", 0.1f);
    if (IsPlayer)
        startRoutine(playerDeath());
    Log::info("Death");
    if (Audio && DeathClip)
        Audio->playOneShot(DeathClip);
    // The agent is stopped while the Enemy component is still on, because stopThinking switches
    // that component off. The ragdoll comes last, once the main body is held still.
    if (Enemy* ai = AI.get())
        ai->StopAgent();
    stopThinking();
    if (CharacterRagdoll* ragdoll = gameObject().getComponent<CharacterRagdoll>())
        ragdoll->Die(IsPlayer);
}

void CharacterHealth::stopThinking() {
    // Its capsule gone, a dynamic body would fall through the ground: it is held where it
    // stands, and the ragdoll's limbs take over from there.
    if (Rigidbody* body = m_Rigidbody.get()) {
        // Velocity is cleared while the body is still dynamic, so no motion is left over when it
        // becomes kinematic.
        body->setVelocity(Vec3(0.0f));
        body->setIsKinematic(true);
    }
    GameObject& self = gameObject();
    if (auto* combat = self.getComponent<CombatMechanics>()) {
        // A request left up (a fighting AI holds it) would chain the combo on over "Die".
        combat->AttackInput = false;
        if (HitBox* box = combat->m_HitBox.get()) {
            // Closing alone would not last: an attack state still updating during the blend to
            // "Die" can set the box to Open again, so it is switched off as well.
            box->_state = HitBox::ColliderState::Closed;
            box->setEnabled(false);
        }
    }
    for (const auto& c : self.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        // This component stays on, since its hit-pause and player-death routines may still have to
        // finish.
        if (!b || b == this)
            continue;
        // These types keep the body visible, audible and physical after death. A behaviour not
        // listed here is switched off, so a new one that must outlive its character has to be
        // added.
        const bool shows = dynamic_cast<Animator*>(b) || dynamic_cast<Rigidbody*>(b) ||
                           dynamic_cast<Collider*>(b) || dynamic_cast<Joint*>(b) ||
                           dynamic_cast<AudioSource*>(b) || dynamic_cast<ParticleEffect*>(b) ||
                           dynamic_cast<AudioClipPlayer*>(b) || dynamic_cast<CharacterRagdoll*>(b);
        if (!shows)
            b->setEnabled(false);
    }
    // The loop above covers only components on this object, while step triggers can sit on its
    // children.
    for (StepTrigger* step : self.getComponentsInChildren<StepTrigger>(true))
        step->setEnabled(false);
}

// Slows both fighters to a tenth of normal speed, so a pause of 0.2 s advances their animations by
// about 0.02 s. Both are kept as references and resolved again after the wait, so one destroyed
// meanwhile is skipped.
Routine CharacterHealth::hitPause(float pauseTime, Ref<Animator> attacker) {
    const Ref<Animator> victim = m_Animator;
    for (Animator* a : {victim.get(), attacker.get()})
        if (a) {
            a->speed = 0.1f;
            holdSlowed(a);
        }
    co_await waitSeconds(pauseTime);
    for (Animator* a : {victim.get(), attacker.get()})
        if (a) {
            a->speed = 1.0f;
            releaseSlowed(a);
        }
}

// Counts holds per animator, because pauses can overlap on an attacker or victim. Two overlapping
// holds take the count to 1, 2 and back to 1 before the entry goes, so a switch-off in between
// still finds the animator in the list.
void CharacterHealth::holdSlowed(Animator* a) {
    for (PausedAnimator& p : paused_)
        if (p.animator.get() == a) {
            ++p.count;
            return;
        }
    paused_.push_back({Ref<Animator>(a), 1});
}

void CharacterHealth::releaseSlowed(Animator* a) {
    for (auto it = paused_.begin(); it != paused_.end(); ++it)
        if (it->animator.get() == a) {
            if (--it->count <= 0)
                paused_.erase(it);
            // Leaving at once also matters after the erase, which has made the iterator invalid.
            return;
        }
}

void CharacterHealth::restoreHitPauses() {
    for (PausedAnimator& p : paused_)
        if (Animator* a = p.animator.get())
            a->speed = 1.0f;
    paused_.clear();
}

Routine CharacterHealth::recovery(float recoveryTime) {
    // A plain flag is enough here, unlike the counted pauses: Damage starts no second recovery
    // while it is up.
    Recovering = true;
    co_await waitSeconds(recoveryTime);
    Recovering = false;
}

// When only the component is switched off, the object stays active and nothing is reset here.
void CharacterHealth::onDisable() {
    // Switching the object off stops its routines: a hit pause would leave both fighters
    // slowed for good and a recovery would leave the character immune when it comes back.
    if (!gameObject().activeInHierarchy()) {
        restoreHitPauses();
        Recovering = false;
    }
}

Routine CharacterHealth::playerDeath() {
    // A control on the character itself takes precedence over the game manager's.
    IPlayerControl* control = gameObject().getComponent<IPlayerControl>();
    if (!control)
        if (GameManager* gm = GameManager::Instance())
            control = gm->playerControl();
    // Control goes before the wait, so the player cannot steer a dead character during the five
    // seconds until the activity fails.
    if (control)
        control->setCanControl(false);
    co_await waitSeconds(5.0f);
    if (ActivityManager* activities = ActivityManager::Instance())
        activities->CurrentActivityFailed();
    else
        Log::warning("CharacterHealth on '" + gameObject().path() +
                     "': the player died but no ActivityManager is loaded to fail the activity");
}

// Only schedules OnDead for five seconds later. It does not go through die, so health, IsDead and
// the collider stay as they are.
void CharacterHealth::DeadOnStealthKill() {
    startRoutine(stealthDeath());
}

void CharacterHealth::GetHit() {
    // Uses the player transform found in start, which is empty if there was no game manager then.
    // A character without an AIController ignores the call.
    if (AIController* ai = AiController.get())
        ai->target = playertarget;
}

// The controller walks towards its target, so t has to be the place to run to, not the thing to
// run from.
void CharacterHealth::RunAway(Transform* t) {
    if (AIController* ai = AiController.get())
        ai->target = t;
}

Routine CharacterHealth::stealthDeath() {
    co_await waitSeconds(5.0f);
    OnDead.invoke();
}

KARVOSSA_REFLECT(CharacterHealth) {
    reflect::Class<CharacterHealth>("CharacterHealth")
        .base<Behaviour>()
        .field("MaxHealth", &CharacterHealth::MaxHealth)
        .field("MinHealth", &CharacterHealth::MinHealth)
        .field("IsPlayer", &CharacterHealth::IsPlayer)
        .field("IsFriendly", &CharacterHealth::IsFriendly)
        .field("OnDead", &CharacterHealth::OnDead)
        .field("OnDamage", &CharacterHealth::OnDamage)
        .field("m_Animator", &CharacterHealth::m_Animator)
        .field("m_Rigidbody", &CharacterHealth::m_Rigidbody)
        .field("UI", &CharacterHealth::UI)
        .field("currentHealth", &CharacterHealth::currentHealth)
        .field("AiController", &CharacterHealth::AiController)
        .field("EnemyAnim", &CharacterHealth::EnemyAnim)
        .field("AI", &CharacterHealth::AI)
        .field("playertarget", &CharacterHealth::playertarget)
        .field("IsDead", &CharacterHealth::IsDead)
        .field("Recovering", &CharacterHealth::Recovering)
        .field("Audio", &CharacterHealth::Audio)
        .field("HitParticles", &CharacterHealth::HitParticles)
        .field("DeathClip", &CharacterHealth::DeathClip)
        .field("PlayerHealthSlider", &CharacterHealth::PlayerHealthSlider)
        .field("col", &CharacterHealth::col)
        .op("DeadOnStealthKill", &CharacterHealth::DeadOnStealthKill)
        .op("GetHit", &CharacterHealth::GetHit)
        .op("RunAway", &CharacterHealth::RunAway);
}

} // namespace game
