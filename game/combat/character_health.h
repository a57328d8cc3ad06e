// CharacterHealth: the health and damage receiver (IDamageAble) of the player and of human
// characters. An accepted hit plays the reaction the hit names, takes the damage, slows
// attacker and victim for the hit pause, makes the victim immune for the hit's recovery time,
// shakes the camera and raises OnDamage. An enemy (Enemy AI) turns on the player at its first
// hit. At MinHealth or below the character dies: "Die", OnDead (once), its capsule off, its
// enemy AI stopped for good and its body held where it stands, every thinking component
// switched off, then a ragdoll (CharacterRagdoll) and, but for the player, removal. The
// player's death switches input off at once and fails the current activity 5 s later.
// GetHit and RunAway give a framework AI character (AIController) a new target.
//
// Ignored hits change nothing at all: none while recovering, none once dead.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"
#include "game/combat/damage_able.h"

#include <vector>

namespace engine {
class Animator;
class AudioSource;
class Collider;
class ParticleEffect;
class Rigidbody;
class Slider;
class Transform;
} // namespace engine

namespace game {

class AIController;
class Enemy;
class UIManager;

class CharacterHealth : public engine::Behaviour, public IDamageAble {
public:
    float MaxHealth = 100.0f;
    float MinHealth = 0.0f;
    bool IsPlayer = false;
    bool IsFriendly = false; // authored; nothing reads it
    engine::Event OnDead;
    engine::Event OnDamage;
    engine::Ref<engine::Animator> m_Animator;
    engine::Ref<engine::Rigidbody> m_Rigidbody;
    engine::Ref<UIManager> UI;
    float currentHealth = 100.0f;
    engine::Ref<AIController> AiController;  // the character's framework AI, if any
    engine::Ref<engine::Animator> EnemyAnim; // the attacker of the last accepted hit
    engine::Ref<Enemy> AI;                   // the character's enemy AI, if any
    engine::Ref<engine::Transform> playertarget;
    bool IsDead = false;
    bool Recovering = false;
    engine::Ref<engine::AudioSource> Audio;
    engine::Ref<engine::ParticleEffect> HitParticles;
    engine::AssetRef<engine::AudioClip> DeathClip;
    engine::Ref<engine::Slider> PlayerHealthSlider;
    engine::Ref<engine::Collider> col;

    // The creation step: finds the character's parts and fills the health bar.
    void start() override;
    void onDisable() override;

    void Damage(HitData& Data) override;
    void DeadOnStealthKill();
    // The framework AI's target becomes the player.
    void GetHit();
    // The framework AI's target becomes t.
    void RunAway(engine::Transform* t);

protected:
    void loseHealth(float d);
    void die();
    engine::Routine hitPause(float pauseTime, engine::Ref<engine::Animator> attacker);
    engine::Routine recovery(float recoveryTime);
    engine::Routine playerDeath();
    engine::Routine stealthDeath();

private:
    // The dead body keeps only what shows it and lets it fall: its animation, physics, sound,
    // effects, this component and the ragdoll.
    void stopThinking();
    void restoreHitPauses();

    struct PausedAnimator {
        engine::Ref<engine::Animator> animator;
        int count = 0;
    };
    // Animators this character's hit pauses hold slowed, so that a pause cut short (the object
    // switched off, which stops its routines) gives them their speed back.
    std::vector<PausedAnimator> paused_;
    void holdSlowed(engine::Animator* a);
    void releaseSlowed(engine::Animator* a);
};

} // namespace game
