/*
 * Looks the shared objects up afresh on each call and caches nothing; a rig that has no camera yet
 * also falls through to the main camera.
 */
#include "game/player/player_links.h"

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "game/framework/camera_rig.h"
#include "game/framework/game_manager.h"

namespace game {

using namespace engine;

Camera* rigCamera() {
    if (ICameraRig* rig = ICameraRig::Instance())
        if (Camera* c = rig->rigCamera())
            return c;
    return Camera::main();
}

Animator* gameManagerPlayer() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->Player.get() : nullptr;
}

} // namespace game
