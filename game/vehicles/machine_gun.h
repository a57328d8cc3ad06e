// MachineGun: the chase car's turret gun. While the fire key (E, which the HUD's on-screen fire
// button also presses) is held it fires `FireRate` instant ray hits a second along the muzzle's
// forward axis, up to `ShootDistance`, on the default layers: a hit object that carries the
// vehicle damage role takes `hitData.Damage` and shows the impact effect one metre below the
// hit; anything else shows the rock effect. People are never hurt by it. Every shot flashes,
// sounds and shakes the camera, hit or not.
//
// Heat, on the HUD's cool-down gauge (0 to 1): each shot adds 0.01 and resets the time since the
// last shot; the gun overheats and stops at 1. A second after the last shot the gauge falls by
// 0.05 a second, so while shots keep coming less than a second apart it never falls; once it
// is down to 0.5 an overheated gun may fire again. It has no magazine and never reloads.
//
// The gun stands on the hand-held guns' fields (muzzle, flash, effects, hit record, range,
// shake, audio), which it carries itself here; its effects are two templates of its own.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/template_ref.h"

#include <memory>

namespace engine {
class AudioSource;
class Camera;
class Slider;
class Transform;
} // namespace engine

namespace game {

class CameraManager;
struct HitData;

class MachineGun : public engine::Behaviour {
public:
    MachineGun();

    // The hand-held guns' fields it uses.
    engine::Ref<engine::Transform> ShootBulletPoint; // rays start here, along its forward
    engine::TemplateRef MuzzleFlash;                 // optional
    engine::TemplateRef ImpactParticle;              // on what takes vehicle damage
    engine::TemplateRef RockParticle;                // on anything else
    std::shared_ptr<HitData> hitData;                // only its Damage is read
    float ShootDistance = 50.0f;
    float CameraShakeValue = 0.0f;
    engine::Ref<engine::AudioSource> Audio;
    bool IsReloading = false; // never set by the gun itself
    bool AimIKSet = false;
    engine::Ref<CameraManager> CamManager;
    engine::Ref<engine::Camera> Cam;

    // Its own.
    float FireRate = 0.0f; // shots a second; must be authored
    float NextTimeForFire = 0.0f;
    engine::Ref<engine::Slider> CoolDownSlider;
    engine::AssetRef<engine::AudioClip> GunSound;
    bool IsCoolingDown = false; // nothing reads it
    bool CanShoot = true;
    float CoolDownTime = 0.0f;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    void Fire();
    void Firing();
    void HeatingTheGun();
    void CoolingDownTheGun();

    // The heat: the gauge's value when there is one.
    float heat() const;
    int shotsFired() const { return shots_; }

private:
    void setHeat(float h);
    float heat_ = 0.0f;
    int shots_ = 0;
};

} // namespace game
