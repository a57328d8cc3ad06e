// Shooting: the player's shooting controller, on the player. It owns the weapon objects, one
// per slot (a slot whose object carries no Weapon is a weaponless pose, the fists), switches
// between them, drives the weapon in hand every frame while the motor strafes, shows the
// magazine count and tells the game manager whether the player may drive: a gun forbids it,
// empty hands allow it. Slot 3 puts every weapon away at once.
//
// A change waits half a second with every weapon put away before the new one comes out; change
// requests during a change, or while the player is "Interacting", are refused. The weapon is
// only driven while the player can be controlled and game time runs, so a frozen game or a
// cut-scene never fires or reloads.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <vector>

namespace engine {
class Animator;
class Text;
} // namespace engine

namespace Qv {
class CharacterController;
}

namespace game {

class Weapon;

class Shooting : public engine::Behaviour {
public:
    static constexpr int kPutAwaySlot = 3;
    // The weight layer that holds the weapon poses in the player's graph.
    static constexpr int kWeaponLayer = 3;

    engine::Ref<Weapon> CurrentWeapon;
    std::vector<engine::Ref<engine::GameObject>> Weapons;
    engine::Ref<engine::GameObject> GunAmmoUI;
    engine::Ref<engine::Text> Ammo;
    engine::Ref<Qv::CharacterController> m_Character;
    engine::Ref<engine::Animator> Anim;
    engine::RoutineHandle Changing;
    int counter = 1; // nothing reads it

    void start() override;
    void update() override;

    void GunChange(int i);
    Weapon* GetCurrentWeapon() const { return CurrentWeapon.get(); }
    void ResetReloading();

    bool changing() const { return Changing.running(); }

private:
    engine::Routine change(int i);
    void showAmmo(bool show);
    void allowDriving(bool allow);
    bool playerCanAct() const;
};

} // namespace game
