/*
 * Turns key presses into Weapon calls, while the shot and the reload themselves stay in the base
 * class.
 */
#include "game/combat/pistol.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void Pistol::onEnable() {
    Weapon::onEnable();
}

void Pistol::awake() {
    Weapon::awake();
    Audio = gameObject().getComponent<AudioSource>();
}

void Pistol::WeaponUpdate() {
    // The blend runs first because Weapon::Fire refuses until AimIKSet is true; the frame that
    // completes the blend can then already shoot.
    UpdateGunIK();
    Fire();
    DoReload();
}

void Pistol::Fire() {
    if (Input::getKeyDown(keys::F) && !IsReloading)
        Weapon::Fire();
}

void Pistol::DoReload() {
    if (Input::getKeyDown(keys::R) && Ammo < TotalAmmo)
        Reload();
}

KARVOSSA_REFLECT(Pistol) {
    reflect::Class<Pistol>("Pistol").base<Weapon>();
}

} // namespace game
