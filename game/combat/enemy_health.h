// EnemyHealth: the plain health of some enemies (gunmen). It keeps no recovery time, hit pause
// or "DamageReceiving": every delivered hit counts. MaxHealth is its running health; the first
// hit turns its enemy AI on the player; below 0 (0 itself survives) it dies: "Die", its enemy
// AI stopped, its capsule off, DieSound, OnDead, and removal 3 s later. A dying enemy takes no
// more hits, so it never dies twice. HealthImage, a bar over its head, shows MaxHealth / 100 as
// the health falls.
//
// It does not run the CharacterHealth creation step; of the inherited parts it uses AI, Audio
// and OnDead (and IsDead, set when it starts dying).
#pragma once

#include "game/combat/character_health.h"

namespace engine {
class CapsuleCollider;
class Image;
} // namespace engine

namespace game {

class EnemyHealth : public CharacterHealth {
public:
    engine::AssetRef<engine::AudioClip> DieSound;
    engine::Ref<engine::Animator> Anim;
    engine::Ref<engine::Image> HealthImage; // optional
    engine::Ref<engine::CapsuleCollider> Collider;

    // The creation step of its own.
    void start() override;
    void Damage(HitData& Data) override;

private:
    void showHealth();
    engine::Routine dying();
};

} // namespace game
