/*
 * Forwards a weapon change to the game manager's shooting controller, looked up anew on each call
 * so that one set or replaced later is found.
 */
#include "game/combat/shooting_relay.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "game/combat/shooting.h"
#include "game/framework/game_manager.h"

#include <string>

namespace game {

using namespace engine;

void ShootingRelay::GunChange(int i) {
    GameManager* gm = GameManager::Instance();
    // A missing manager, an empty field and an object of another type all become null here and end
    // in the same warning.
    auto* shooting = gm ? dynamic_cast<Shooting*>(gm->shooting.get()) : nullptr;
    if (!shooting) {
        Log::warning("ShootingRelay on '" + gameObject().path() + "': no shooting controller to change to slot " +
                     std::to_string(i) + " (the game manager's shooting is not set)");
        return;
    }
    shooting->GunChange(i);
}

KARVOSSA_REFLECT(ShootingRelay) {
    reflect::Class<ShootingRelay>("ShootingRelay").base<Behaviour>().op("GunChange", &ShootingRelay::GunChange);
}

} // namespace game
