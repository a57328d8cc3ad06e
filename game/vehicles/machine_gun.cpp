/*
 * Runs a gun that fires while a key is held and locks when it overheats. Each update either fires
 * a shot and adds heat, or takes a cooling step. A shot casts one ray from the muzzle and hands
 * its damage to a struck car's KillAI. CanShoot links the two halves: heating clears it and
 * cooling sets it again. The slider holds the heat when there is one, so reads go through heat()
 * and writes through setHeat().
 */
#include "game/vehicles/machine_gun.h"

#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/camera/camera_brain.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "engine/ui/controls.h"
#include "game/cameras/camera_manager.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_data.h"
#include "game/framework/ui_manager.h"

#include <algorithm>

namespace game {

using namespace engine;

// Starts with its own HitData, so there is a damage record even when none is assigned.
MachineGun::MachineGun() : hitData(std::make_shared<HitData>()) {}

void MachineGun::awake() {
    CamManager = CameraManager::Instance();
    if (UIManager* ui = UIManager::Instance())
        CoolDownSlider = ui->CoolDownSlider;
    Audio = gameObject().getComponent<AudioSource>();
    if (CameraManager* cm = CamManager.get())
        if (CameraBrain* brain = cm->CameraBrain.get())
            Cam = brain->outputCamera();
    if (FireRate <= 0.0f)
        Log::warning("MachineGun on " + gameObject().path() + ": FireRate is not set, so it fires once only");
    // The slider has been looked up by now, so this makes it show the gun's starting heat.
    setHeat(heat_);
}

void MachineGun::onEnable() {
    AimIKSet = true;
}

void MachineGun::onDisable() {
    // As every gun does when it is put away: the rig's look speed goes back to normal.
    if (CameraManager* cm = CamManager.get())
        cm->Senstivity = 1.0f;
}

void MachineGun::update() {
    Fire();
}

void MachineGun::Fire() {
    if (Input::getKey(keys::E) && Time::time() >= NextTimeForFire && !IsReloading && CanShoot) {
        // A FireRate of 10 puts the next shot 0.1 s away. The heat is added after the shot, so the
        // one that overheats the gun still goes off.
        NextTimeForFire = Time::time() + 1.0f / FireRate;
        Firing();
        HeatingTheGun();
        return;
    }
    // Also reached between shots while the key is held, so the cooling timer runs then too.
    CoolingDownTheGun();
}

void MachineGun::Firing() {
    ++shots_;
    Transform* muzzle = ShootBulletPoint ? ShootBulletPoint.get() : &transform();
    Engine& eng = gameObject().engine();
    if (MuzzleFlash)
        if (GameObject* flash = instantiate(MuzzleFlash, muzzle))
            eng.destroy(flash, 0.1f);
    if (Audio && GunSound)
        Audio->playOneShot(GunSound);
    if (auto hit = Physics::raycast(muzzle->position(), muzzle->forward(), ShootDistance)) {
        GameObject& struck = hit->collider->gameObject();
        if (auto* car = struck.getComponent<IDamageAbleCar>()) {
            // Without hit data the car is still told of the hit, with 0 damage.
            car->KillAI(hitData ? hitData->Damage : 0.0f);
            if (ImpactParticle)
                if (GameObject* fx =
                        instantiate(ImpactParticle, hit->point - vec3::up, lookRotation(hit->normal)))
                    eng.destroy(fx, 0.2f);
        } else if (RockParticle) {
            if (GameObject* fx = instantiate(RockParticle, hit->point, lookRotation(hit->normal)))
                eng.destroy(fx, 1.0f);
        }
    }
    // Falls back to the current instance when awake found no camera manager.
    if (CameraManager* cm = CamManager ? CamManager.get() : CameraManager::Instance())
        cm->Shake(CameraShakeValue);
}

// The slider's value wins over heat_, so a change made to the slider from elsewhere counts as the
// gun's heat.
float MachineGun::heat() const {
    if (Slider* s = CoolDownSlider.get())
        return s->value();
    return heat_;
}

void MachineGun::setHeat(float h) {
    heat_ = h;
    if (Slider* s = CoolDownSlider.get())
        s->setValue(h);
}

// From cold, about 100 shots without a cooling step reach 1 and lock the gun. Resetting the timer
// makes cooling wait a full second after each shot.
void MachineGun::HeatingTheGun() {
    CoolDownTime = 0.0f;
    setHeat(heat() + 0.01f);
    if (heat() >= 1.0f)
        CanShoot = false;
}

// Cooling starts once a second has gone by since the last shot, then takes off 0.05 per second. A
// gun locked at 1 needs about 10 s of that to reach 0.5, so it fires again roughly 11 s after its
// last shot.
void MachineGun::CoolingDownTheGun() {
    CoolDownTime += Time::deltaTime();
    if (CoolDownTime < 1.0f)
        return;
    setHeat(std::max(0.0f, heat() - 0.05f * Time::deltaTime()));
    // The gun locks at 1 but unlocks at 0.5, which keeps it from flickering on and off near the
    // limit. One released at 0.8 was never locked and can fire at once.
    if (heat() <= 0.5f)
        CanShoot = true;
}

KARVOSSA_REFLECT(MachineGun) {
    reflect::Class<MachineGun>("MachineGun")
        .base<Behaviour>()
        .field("ShootBulletPoint", &MachineGun::ShootBulletPoint)
        .field("MuzzleFlash", &MachineGun::MuzzleFlash)
        .field("ImpactParticle", &MachineGun::ImpactParticle)
        .field("RockParticle", &MachineGun::RockParticle)
        .field("hitData", &MachineGun::hitData)
        .field("ShootDistance", &MachineGun::ShootDistance)
        .field("CameraShakeValue", &MachineGun::CameraShakeValue)
        .field("Audio", &MachineGun::Audio)
        .field("IsReloading", &MachineGun::IsReloading)
        .field("AimIKSet", &MachineGun::AimIKSet)
        .field("Cam", &MachineGun::Cam)
        .field("FireRate", &MachineGun::FireRate)
        .field("NextTimeForFire", &MachineGun::NextTimeForFire)
        .field("CoolDownSlider", &MachineGun::CoolDownSlider)
        .field("GunSound", &MachineGun::GunSound)
        .field("IsCoolingDown", &MachineGun::IsCoolingDown)
        .field("CanShoot", &MachineGun::CanShoot)
        .field("CoolDownTime", &MachineGun::CoolDownTime)
        .property("heat", &MachineGun::heat)
        .property("shotsFired", &MachineGun::shotsFired);
}

} // namespace game
