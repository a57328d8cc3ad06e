/*
 * Applies a scene's choice of weapons to the loaded HUD by switching its button objects on or off.
 * It acts once per SetGuns call, so a HUD loaded later needs another call.
 */
#include "game/combat/guns_managing.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "game/framework/ui_manager.h"

namespace game {

using namespace engine;

void GunsManaging::SetGuns() {
    UIManager* hud = UIManager::Instance();
    if (!hud) {
        Log::warning("GunsManaging on '" + gameObject().path() + "': no HUD is loaded to show the weapon buttons");
        return;
    }
    GunsData& guns = hud->gunsData;
    if (GameObject* wheel = guns.MainBtn.get())
        wheel->setActive(MainGunWheel);
    // The order must match GunsBtn: entry 0 is fists, 1 pistol, 2 rifle. A shorter list or an
    // empty entry is skipped, and entries past the third are left as they are.
    const bool allowed[] = {Fist, Pistol, Rifle};
    for (std::size_t i = 0; i < 3 && i < guns.GunsBtn.size(); ++i)
        if (GameObject* button = guns.GunsBtn[i].get())
            button->setActive(allowed[i]);
}

KARVOSSA_REFLECT(GunsManaging) {
    reflect::Class<GunsManaging>("GunsManaging")
        .base<Behaviour>()
        .field("MainGunWheel", &GunsManaging::MainGunWheel)
        .field("Fist", &GunsManaging::Fist)
        .field("Pistol", &GunsManaging::Pistol)
        .field("Rifle", &GunsManaging::Rifle)
        .op("SetGuns", &GunsManaging::SetGuns);
}

} // namespace game
