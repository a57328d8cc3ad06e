#include "game/player/player_links.h"

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/camera/camera_brain.h"
#include "game/cameras/camera_manager.h"
#include "game/framework/game_manager.h"

namespace game {

using namespace engine;

Camera* rigCamera() {
    if (CameraManager* rig = CameraManager::Instance()) {
        if (Camera* c = rig->camera.get())
            return c;
        if (engine::CameraBrain* brain = rig->CameraBrain.get())
            if (Camera* c = brain->gameObject().getComponent<Camera>())
                return c;
    }
    return Camera::main();
}

Animator* gameManagerPlayer() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->Player.get() : nullptr;
}

} // namespace game
