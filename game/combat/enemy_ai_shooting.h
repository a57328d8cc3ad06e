// EnemyAIShooting: the gun of an enemy on foot. It does not aim: its enemy AI calls Fire(target)
// on every physics step of its attack, and when the attack timer has run AttackTime seconds it
// fires a burst of TotalBurstCount + 1 shots, 0.3 s apart. Each shot sounds, plays "Shoot" and
// the muzzle flash, and rolls the dice: a roll above 1 - HitAccuracy hits, handing Data to the
// target's damage receiver; a bullet object flies towards the target on a hit and towards a
// point near it at height 1 on a miss, for show only.
//
// The timer waits while "DamageReceiving" is up (a hit reaction resets it). A burst runs to its
// end once started, even if the target leaves reach; a gun switched off, or a target that is
// gone, fires no more shots.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/template_ref.h"

#include <memory>

namespace engine {
class Animator;
class AudioSource;
class ParticleEffect;
class Transform;
} // namespace engine

namespace game {

struct HitData;

class EnemyAIShooting : public engine::Behaviour {
public:
    EnemyAIShooting();

    engine::Ref<engine::ParticleEffect> muzzle; // the muzzle flash; bullets start there
    float AttackTime = 4.0f;                    // seconds between bursts
    engine::Ref<engine::Animator> Anim;
    float HitAccuracy = 0.5f; // the chance of a shot to hit, 0..1
    float damage = 5.0f;      // authored; the damage is Data.Damage
    engine::Ref<engine::AudioSource> Audio;
    engine::AssetRef<engine::AudioClip> gunSound;
    std::shared_ptr<HitData> Data;
    engine::Ref<engine::Transform> Target;
    float TempAttactTime = 0.0f;
    int TotalBurstCount = 3; // a burst is TotalBurstCount + 1 shots
    int BurstCount = 0;
    engine::TemplateRef Bullet; // a visual bullet with a physics body

    // The start step.
    void start() override;

    virtual void Fire(engine::GameObject* target);
    // One shot.
    virtual void firing();
    // Launches a bullet towards the point Dir.
    virtual void InstiateBullet(engine::Vec3 Dir);

protected:
    // The shot after this one, 0.3 s later, while the burst lasts.
    void nextShot();
    // Launches a copy of Bullet from `from` towards `to`; it goes 1 s later.
    void launchBullet(engine::Vec3 from, engine::Vec3 to);
    bool hitRoll() const;
    // One shot's sound, animation and flash, then the roll: on a hit a bullet flies to `hitAt`
    // and the target takes the shot's damage, and true comes back; on a miss nothing flies yet
    // (the caller sends the bullet wide) and false comes back.
    bool shotLands(engine::Transform& target, engine::Vec3 hitAt);

private:
    engine::Routine shotLater();
};

} // namespace game
