// Weapon: a gun of the player, on its own weapon object under the player's hand, switched on
// and off by the player's shooting controller (Shooting). Pistol and Rifle derive from it and
// put their input gates in front of the shot and the reload.
//
// A shot is an instant ray from the gameplay camera along its view: a vehicle it hits takes the
// record's damage through IDamageAbleCar, a character takes the record through IDamageAble,
// anything else gets the rock impact; only the struck object itself is asked, not its parents.
// Every shot flashes at the muzzle, sounds, shakes the camera, kicks the arm and spends a round.
// No shot is possible before the aim has blended in after the weapon came out, during a hit
// reaction ("DamageReceiving") or from an empty magazine, which starts a reload instead.
// Reloading plays the weapon's reload state; its clip's animation event (AnimationEvents)
// refills the magazine. There is no store of spare rounds.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/template_ref.h"

#include <memory>
#include <vector>

namespace engine {
class AimIK;
class Animator;
class AudioSource;
class Camera;
class Recoil;
class SecondHandOnGun;
class Transform;
} // namespace engine

namespace game {

class AnimationAdjustment;
class CameraManager;
struct HitData;
struct WeaponDataContainer;

class Weapon : public engine::Behaviour {
public:
    // The last shot's ray.
    struct Ray {
        engine::Vec3 origin{0.0f};
        engine::Vec3 direction{0.0f, 0.0f, 1.0f};
    };

    Weapon();

    engine::Ref<engine::Transform> ShootBulletPoint;
    engine::TemplateRef MuzzleFlash;
    engine::AssetRef<WeaponDataContainer> WeaponParticleData;
    std::shared_ptr<HitData> hitData; // its Damage is also what a vehicle takes
    float ShootDistance = 50.0f;
    float AimCameraSentivity = 1.0f;
    float CameraShakeValue = 0.0f;
    // The aim weight over the blend-in's normalised time: keys (time, weight), linear between
    // them and held beyond the ends.
    std::vector<engine::Vec2> AimSetCurve{{0.0f, 0.0f}, {1.0f, 1.0f}};
    float idleTime = 0.5f; // the blend runs at half speed: it lasts 2 x idleTime
    int Ammo = 30;
    int TotalAmmo = 30;
    engine::AssetRef<engine::AudioClip> GunShotClip;
    float m_CharacterControllerIdleTimer = 0.0f;
    engine::Ref<engine::AimIK> m_Aim;
    engine::Ref<engine::SecondHandOnGun> SecondHand;
    engine::Ref<AnimationAdjustment> AnimAdjust;
    engine::Ref<engine::AudioSource> Audio;
    engine::Ref<engine::Recoil> recoil;
    Ray ray;
    bool AimIKSet = false;
    engine::Ref<engine::Camera> Cam;
    engine::Ref<CameraManager> CamManager;
    engine::Ref<engine::Animator> Anim;
    bool IsReloading = false;
    bool FireInput = false;     // nothing reads it
    bool FireInputAuto = false; // nothing reads it
    int DetectionLayer = 0;

    // The enable step (the object switched on): the rig takes this gun's look sensitivity and
    // the aim blend-in starts again; a reload that was under way is dropped.
    void onEnable() override;
    // The creation step: the solvers, the pose and the camera rig.
    void awake() override;
    virtual void WeaponUpdate();
    virtual void Fire();
    virtual void DoReload();

    void onDisable() override;
    void onDestroy() override;

    void UpdateGunIK();
    void Reload();
    void ResetAmmo();

    // The aim curve at a normalised time.
    float aimWeightAt(float t) const;

private:
    void spawnEffect(const engine::TemplateRef& effect, engine::Vec3 point, engine::Vec3 normal);
    engine::Camera* shotCamera();
};

} // namespace game
