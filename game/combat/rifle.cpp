/*
 * Fires repeatedly while the key is held, spacing the shots by a game-time stamp, and leaves the
 * shot and the reload themselves to Weapon.
 */
#include "game/combat/rifle.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/reflect/reflect.h"

#include <limits>

namespace game {

using namespace engine;

void Rifle::onEnable() {
    Weapon::onEnable();
}

void Rifle::awake() {
    Weapon::awake();
    Audio = gameObject().getComponent<AudioSource>();
}

void Rifle::WeaponUpdate() {
    UpdateGunIK();
    Fire();
    DoReload();
}

void Rifle::Fire() {
    const float now = Time::time();
    if (Input::getKey(keys::F) && now >= NextTimeForFire && !IsReloading) {
        // At a FireRate of 10, a shot at 2.0 s sets the next one to 2.1 s. Zero or less gives
        // infinity, which avoids the division and which no later time reaches. The stamp moves
        // before Weapon::Fire decides, so a refused shot uses up its interval too.
        NextTimeForFire = FireRate > 0.0f ? now + 1.0f / FireRate : std::numeric_limits<float>::infinity();
        Weapon::Fire();
    }
}

void Rifle::DoReload() {
    if (Input::getKeyDown(keys::R) && Ammo < TotalAmmo)
        Reload();
}

KARVOSSA_REFLECT(Rifle) {
    reflect::Class<Rifle>("Rifle")
        .base<Weapon>()
        .field("FireRate", &Rifle::FireRate)
        .field("NextTimeForFire", &Rifle::NextTimeForFire);
}

} // namespace game
