/*
 * Carries a gun through draw, aim blend, shot and reload. onEnable resets the state of the draw,
 * UpdateGunIK raises the aim weight until AimIKSet is true, and only then does Fire shoot. A shot
 * casts one ray, acts on what it struck and spends a round. Reload starts the animation and puts
 * ResetAmmo on the shared AnimationEvents::AnimEvents list; calling that entry fills the magazine.
 * onDisable and onDestroy empty the list if it holds this weapon's entry.
 */
#include "game/combat/weapon.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/recoil.h"
#include "engine/ik/second_hand_on_gun.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "game/cameras/camera_manager.h"
#include "game/combat/animation_adjustment.h"
#include "game/combat/animation_events.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_data.h"
#include "game/combat/weapon_data_container.h"
#include "game/framework/game_manager.h"

#include <cmath>

namespace game {

using namespace engine;

namespace {

constexpr float kMuzzleFlashLife = 0.5f;
constexpr float kImpactLife = 1.0f;
constexpr float kRecoilMagnitude = 0.2f;
constexpr float kReloadFade = 0.3f;
constexpr float kShootFade = 0.05f;

} // namespace

// Each weapon starts with a record of its own, so hitData is set from the beginning; Fire still
// tests it, since the field can be replaced.
Weapon::Weapon() : hitData(std::make_shared<HitData>()) {}

void Weapon::awake() {
    GameObject& self = gameObject();
    m_Aim = self.getComponent<AimIK>();
    recoil = self.getComponent<Recoil>();
    SecondHand = self.getComponent<SecondHandOnGun>();
    AnimAdjust = self.getComponent<AnimationAdjustment>();
    // The camera rig may not exist yet at this point; onEnable and shotCamera look for it again
    // while it is null.
    CamManager = CameraManager::Instance();
    if (CameraManager* rig = CamManager.get())
        Cam = rig->rigCamera();
    if (GameManager* gm = GameManager::Instance())
        Anim = gm->Player;
    if (!m_Aim)
        Log::warning("Weapon on '" + self.path() +
                     "' has no AimIK: its aim blends in on the timer alone, without a pose");
}

void Weapon::onEnable() {
    if (!CamManager)
        CamManager = CameraManager::Instance();
    if (CameraManager* rig = CamManager.get())
        rig->Senstivity = AimCameraSentivity;
    // A fresh draw has to blend in again before it can fire, so both the timer and its finished
    // flag go back to the start.
    m_CharacterControllerIdleTimer = 0.0f;
    AimIKSet = false;
    IsReloading = false;
    // The solver comes on again after the draw; it starts from the curve's first weight, not
    // from the full aim it had when the gun was put away.
    if (AimIK* aim = m_Aim.get())
        aim->weight = aimWeightAt(0.0f);
}

void Weapon::onDisable() {
    // The sensitivity goes back to a fixed 1.0, not to the value it had before onEnable.
    if (CameraManager* rig = CamManager.get())
        rig->Senstivity = 1.0f;
    // A reload cut short by putting the gun away is dropped: its clip will not finish it.
    const auto finish = CallbackList::entry(this, &Weapon::ResetAmmo);
    // The list is shared between weapons, so it is emptied only when this weapon's own entry is on
    // it; another gun's pending reload stays.
    if (AnimationEvents::AnimEvents.contains(finish))
        AnimationEvents::AnimEvents = CallbackList();
}

void Weapon::onDestroy() {
    // The entry refers to this object, so it has to be off the list before the object is gone.
    const auto finish = CallbackList::entry(this, &Weapon::ResetAmmo);
    if (AnimationEvents::AnimEvents.contains(finish))
        AnimationEvents::AnimEvents = CallbackList();
}

void Weapon::WeaponUpdate() {
    UpdateGunIK();
}

// Reads AimSetCurve as points sorted by x, with x as progress and y as weight, joined by straight
// lines. Beyond the ends the first or last y holds, and an empty curve gives t clamped to 0..1.
// With points (0, 0), (0.5, 0.2) and (1, 1), t = 0.75 falls into the second segment: 0.2 + 0.8 *
// 0.25 / 0.5 = 0.6.
float Weapon::aimWeightAt(float t) const {
    if (AimSetCurve.empty())
        return clamp01(t);
    if (t <= AimSetCurve.front().x)
        return AimSetCurve.front().y;
    for (std::size_t i = 1; i < AimSetCurve.size(); ++i) {
        const Vec2 a = AimSetCurve[i - 1];
        const Vec2 b = AimSetCurve[i];
        // In a sorted curve the earlier returns have ruled out t <= a.x, so t lies between the two
        // points; the width test guards the division if points are out of order.
        if (t <= b.x)
            return b.x > a.x ? a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x) : b.y;
    }
    return AimSetCurve.back().y;
}

void Weapon::UpdateGunIK() {
    if (AimIKSet)
        return;
    AimIK* aim = m_Aim.get();
    // The solver is switched on by the pose once the draw has played out; a gun without one
    // blends in on the timer alone.
    if (aim && !aim->enabled())
        return;
    // The timer runs at half the speed of game time: an idleTime of 0.5 takes about 1 s to blend
    // in.
    m_CharacterControllerIdleTimer += 0.5f * Time::deltaTime();
    // An idleTime of zero or less finishes at once with t = 1. Otherwise the last step ends just
    // above 1, where aimWeightAt holds its final value, so the blend finishes on exactly that
    // weight.
    if (idleTime <= 0.0f || m_CharacterControllerIdleTimer > idleTime)
        AimIKSet = true;
    const float t = idleTime > 0.0f ? m_CharacterControllerIdleTimer / idleTime : 1.0f;
    if (aim)
        aim->weight = aimWeightAt(t);
}

// Returns the cached camera and searches again only while it is null, so a rig that appears after
// awake is still found. The result can be null, and Fire has a fallback for that.
Camera* Weapon::shotCamera() {
    if (!Cam) {
        if (!CamManager)
            CamManager = CameraManager::Instance();
        if (CameraManager* rig = CamManager.get())
            Cam = rig->rigCamera();
    }
    return Cam.get();
}

void Weapon::Fire() {
    Animator* anim = Anim.get();
    // Both refusals come before the magazine check, so an unfinished aim or a player taking damage
    // also keeps an empty gun from starting its reload here.
    if (!AimIKSet || (anim && anim->getBool("DamageReceiving")))
        return;
    // An empty magazine never fires: it starts a reload if none is running yet.
    if (Ammo <= 0) {
        if (!IsReloading)
            Reload();
        return;
    }
    // Taken before damage is dealt, so that the code after it can tell whether this object still
    // exists.
    const Ref<Weapon> self(this);
    if (AudioSource* audio = Audio.get(); audio && GunShotClip)
        audio->playOneShot(GunShotClip);
    if (MuzzleFlash) {
        const Transform& muzzle = ShootBulletPoint ? *ShootBulletPoint.get() : transform();
        if (GameObject* flash = instantiate(MuzzleFlash, muzzle.position(), muzzle.rotation()))
            flash->engine().destroy(flash, kMuzzleFlashLife);
    }
    // The ray starts at the camera and not at the muzzle, so the shot lands where the view points,
    // whatever pose the gun is in.
    if (Camera* cam = shotCamera()) {
        ray.origin = cam->transform().position();
        ray.direction = cam->transform().forward();
    } else {
        // Without a camera the shot goes where the muzzle points.
        const Transform& muzzle = ShootBulletPoint ? *ShootBulletPoint.get() : transform();
        ray.origin = muzzle.position();
        ray.direction = muzzle.forward();
    }
    // Trigger volumes do not stop the ray. The layer mask is converted to unsigned, so a
    // DetectionLayer of -1 has every bit set.
    if (const auto hit = Physics::raycast(ray.origin, ray.direction, ShootDistance,
                                          static_cast<std::uint32_t>(DetectionLayer), TriggerHandling::Ignore)) {
        // Read into a local before any damage is dealt, because this weapon's members may be gone
        // afterwards.
        const WeaponDataContainer* effects = WeaponParticleData.get();
        GameObject& struck = hit->collider->gameObject();
        // The car test comes first, so an object with both kinds of receiver is treated as a car.
        // KillAI can destroy this weapon, which is why the effect after it also needs self.
        if (auto* car = struck.getComponent<IDamageAbleCar>()) {
            car->KillAI(hitData ? hitData->Damage : 0.0f);
            if (self && effects)
                spawnEffect(effects->ImpactParticle, hit->point, hit->normal);
        } else if (auto* person = struck.getComponent<IDamageAble>()) {
            if (effects)
                spawnEffect(effects->HumanHitParticle, hit->point, hit->normal);
            if (hitData)
                person->Damage(*hitData);
        } else if (effects) {
            spawnEffect(effects->RockParticle, hit->point, hit->normal);
        }
    }
    // The receiver may have taken the player down with it (a car blowing up beside him).
    if (!self)
        return;
    if (CameraManager* rig = CamManager.get())
        rig->Shake(CameraShakeValue);
    // A miss gets here too, so it costs a round like a hit. The check for an empty magazine above
    // keeps the count from going below zero.
    Ammo -= 1;
    if (Recoil* kick = recoil.get())
        kick->fire(kRecoilMagnitude);
    if (AnimationAdjustment* pose = AnimAdjust.get(); pose && !pose->ShootAnimName.empty())
        if (Animator* player = Anim.get())
            player->crossFadeInFixedTime(pose->ShootAnimName, kShootFade);
}

void Weapon::spawnEffect(const TemplateRef& effect, Vec3 point, Vec3 normal) {
    if (!effect)
        return;
    const Vec3 facing = normalizeSafe(normal);
    // The up vector must not be parallel to the facing. On level ground the normal is (0, 1, 0),
    // and 1 > 0.99 selects forward; on an upright wall y is 0 and up is kept.
    const Vec3 up = std::abs(facing.y) > 0.99f ? vec3::forward : vec3::up;
    if (GameObject* copy = instantiate(effect, point, lookRotation(facing, up)))
        copy->engine().destroy(copy, kImpactLife);
}

void Weapon::DoReload() {
    Reload();
}

// Begins a reload and returns with the magazine unchanged; ResetAmmo completes it later. A call
// during a running reload does nothing, so the animation is not restarted.
void Weapon::Reload() {
    if (IsReloading)
        return;
    // The second hand is released for the length of the reload; ResetAmmo puts it back on the gun.
    if (SecondHandOnGun* hand = SecondHand.get())
        hand->setEnabled(false);
    IsReloading = true;
    if (Animator* anim = Anim.get(); anim && AnimAdjust && !AnimAdjust->ReloadAnimName.empty())
        anim->crossFadeInFixedTime(AnimAdjust->ReloadAnimName, kReloadFade);
    // Assigning a new list, not adding to the old one, drops whatever was pending and leaves
    // exactly one callback.
    AnimationEvents::AnimEvents = CallbackList() + CallbackList::entry(this, &Weapon::ResetAmmo);
}

// Fills the magazine to TotalAmmo whatever was left and draws on no reserve: 3 of 12 becomes 12.
// Emptying the list makes the callback work once, so a further event without a new Reload refills
// nothing.
void Weapon::ResetAmmo() {
    Ammo = TotalAmmo;
    if (SecondHandOnGun* hand = SecondHand.get())
        hand->setEnabled(true);
    IsReloading = false;
    AnimationEvents::AnimEvents = CallbackList();
}

namespace {

void registerWeaponRay() {
    static const bool registered = [] {
        reflect::Record<Weapon::Ray>("Weapon.Ray")
            .field("origin", &Weapon::Ray::origin)
            .field("direction", &Weapon::Ray::direction);
        return true;
    }();
    (void)registered;
}

} // namespace

KARVOSSA_REFLECT(Weapon) {
    // The two record types are registered ahead of the class whose hitData and ray fields use
    // them.
    registerHitData();
    registerWeaponRay();
    reflect::Class<Weapon>("Weapon")
        .base<Behaviour>()
        .field("ShootBulletPoint", &Weapon::ShootBulletPoint)
        .field("MuzzleFlash", &Weapon::MuzzleFlash)
        .field("WeaponParticleData", &Weapon::WeaponParticleData)
        .field("hitData", &Weapon::hitData)
        .field("ShootDistance", &Weapon::ShootDistance)
        .field("AimCameraSentivity", &Weapon::AimCameraSentivity)
        .field("CameraShakeValue", &Weapon::CameraShakeValue)
        .field("AimSetCurve", &Weapon::AimSetCurve)
        .field("idleTime", &Weapon::idleTime)
        .field("Ammo", &Weapon::Ammo)
        .field("TotalAmmo", &Weapon::TotalAmmo)
        .field("GunShotClip", &Weapon::GunShotClip)
        .field("m_CharacterControllerIdleTimer", &Weapon::m_CharacterControllerIdleTimer)
        .field("m_Aim", &Weapon::m_Aim)
        .field("SecondHand", &Weapon::SecondHand)
        .field("AnimAdjust", &Weapon::AnimAdjust)
        .field("Audio", &Weapon::Audio)
        .field("recoil", &Weapon::recoil)
        .field("ray", &Weapon::ray)
        .field("AimIKSet", &Weapon::AimIKSet)
        .field("Cam", &Weapon::Cam)
        .field("CamManager", &Weapon::CamManager)
        .field("Anim", &Weapon::Anim)
        .field("IsReloading", &Weapon::IsReloading)
        .field("FireInput", &Weapon::FireInput)
        .field("FireInputAuto", &Weapon::FireInputAuto)
        .field("DetectionLayer", &Weapon::DetectionLayer)
        .op("WeaponUpdate", &Weapon::WeaponUpdate)
        .op("Fire", &Weapon::Fire)
        .op("DoReload", &Weapon::DoReload)
        .op("UpdateGunIK", &Weapon::UpdateGunIK)
        .op("Reload", &Weapon::Reload)
        .op("ResetAmmo", &Weapon::ResetAmmo);
}

} // namespace game
