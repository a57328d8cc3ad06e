/*
 * Runs the weapon in hand and the switch between weapons. update sets the weapon layer's weight,
 * refreshes the ammo label and calls WeaponUpdate on the current weapon. GunChange checks a
 * request and starts the change routine, which swaps the active object and CurrentWeapon. The
 * Changing handle links the two: while it runs, new requests are dropped, and the routine clears
 * it on each way out.
 */
#include "game/combat/shooting.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "game/combat/weapon.h"
#include "game/framework/game_manager.h"
#include "game/player/character_controller.h"
#include "game/player/controller_input_manager.h"

#include <string>

namespace game {

using namespace engine;

namespace {

constexpr float kChangeDelay = 0.5f;

} // namespace

void Shooting::start() {
    GameObject& self = gameObject();
    // References that are already set win; the lookups fill only the empty ones.
    if (!Anim)
        Anim = self.getComponent<Animator>();
    if (!m_Character)
        m_Character = self.getComponent<Qv::CharacterController>();
}

// A time scale of 0 counts as frozen, and a player without a ControllerInputManager counts as
// controllable.
bool Shooting::playerCanAct() const {
    if (Time::timeScale() <= 0.0f)
        return false;
    auto* input = gameObject().getComponent<ControllerInputManager>();
    return !input || input->CanControl;
}

void Shooting::update() {
    Weapon* weapon = CurrentWeapon.get();
    // Written ahead of the early return below, so that the layer also drops to 0 when there is no
    // current weapon.
    if (Animator* a = Anim.get())
        a->setLayerWeight(kWeaponLayer, weapon ? 1.0f : 0.0f);
    Qv::CharacterController* motor = m_Character.get();
    // A weapon put away (slot 3) stays current but is never driven while its object is off.
    if (!motor || !motor->Strafe || !weapon || !weapon->isActiveAndEnabled())
        return;
    showAmmo(true);
    if (Text* label = Ammo.get())
        label->text = std::to_string(weapon->Ammo);
    if (!playerCanAct())
        return;
    // WeaponUpdate can fire a shot whose damage destroys the weapon, so the code after it goes
    // through this Ref and not through the raw pointer.
    const Ref<Weapon> held(weapon);
    weapon->WeaponUpdate();
    // The count of this frame's shot or refill shows in this frame.
    if (Weapon* w = held.get())
        if (Text* label = Ammo.get())
            label->text = std::to_string(w->Ammo);
}

void Shooting::GunChange(int i) {
    if (Changing.running())
        return;
    if (Animator* a = Anim.get(); a && a->getBool("Interacting"))
        return;
    // The put-away slot is accepted apart from the list's range, so it works with a shorter list
    // as well.
    const bool known = i == kPutAwaySlot || (i >= 0 && i < static_cast<int>(Weapons.size()));
    if (!known) {
        Log::warning("Shooting on '" + gameObject().path() + "': there is no weapon slot " + std::to_string(i) +
                     " (slots 0 to " + std::to_string(static_cast<int>(Weapons.size()) - 1) +
                     ", and 3 puts the weapons away)");
        return;
    }
    Changing = startRoutine(change(i));
}

Routine Shooting::change(int i) {
    // Switching a gun's object off also runs its onDisable, which resets the camera sensitivity
    // and drops a running reload.
    for (const Ref<GameObject>& w : Weapons)
        if (GameObject* g = w.get())
            g->setActive(false);
    if (i == kPutAwaySlot) {
        showAmmo(false);
        // Empty hands may drive, whichever weapon was out before.
        allowDriving(true);
        Changing = RoutineHandle();
        co_return;
    }
    co_await waitSeconds(kChangeDelay);
    // The list is read after the wait and its range is checked again, so a list that shrank in the
    // meantime gives a null slot and not a read past its end.
    GameObject* slot = i < static_cast<int>(Weapons.size()) ? Weapons[static_cast<std::size_t>(i)].get() : nullptr;
    Weapon* weapon = slot ? slot->getComponent<Weapon>() : nullptr;
    if (weapon) {
        slot->setActive(true);
        CurrentWeapon = weapon;
        showAmmo(true);
        allowDriving(false);
    } else {
        // A slot without a Weapon still shows its object, but with no current weapon update
        // returns early and the weapon layer stays at 0.
        CurrentWeapon = nullptr;
        if (slot)
            slot->setActive(true);
        showAmmo(false);
        allowDriving(true);
    }
    Changing = RoutineHandle();
}

// Clears the flag alone: the magazine and the second hand stay as they are, unlike in
// Weapon::ResetAmmo.
void Shooting::ResetReloading() {
    if (Weapon* w = CurrentWeapon.get())
        w->IsReloading = false;
}

void Shooting::showAmmo(bool show) {
    // The state is compared first because update calls this every frame; only a real change
    // reaches setActive.
    if (GameObject* ui = GunAmmoUI.get(); ui && ui->activeSelf() != show)
        ui->setActive(show);
}

void Shooting::allowDriving(bool allow) {
    if (GameManager* gm = GameManager::Instance())
        gm->CanDrive = allow;
}

KARVOSSA_REFLECT(Shooting) {
    reflect::Class<Shooting>("Shooting")
        .base<Behaviour>()
        .field("CurrentWeapon", &Shooting::CurrentWeapon)
        .field("Weapons", &Shooting::Weapons)
        .field("GunAmmoUI", &Shooting::GunAmmoUI)
        .field("Ammo", &Shooting::Ammo)
        .field("m_Character", &Shooting::m_Character)
        .field("Anim", &Shooting::Anim)
        .field("counter", &Shooting::counter)
        .property("Changing", &Shooting::changing)
        .op("GunChange", &Shooting::GunChange)
        .op("ResetReloading", &Shooting::ResetReloading);
}

} // namespace game
