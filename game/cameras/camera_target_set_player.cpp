/*
 * Waits for the game manager in a routine, then sets the targets of the virtual camera on the same
 * object. The routine starts on each enable, so the targets are looked up afresh every time.
 */
#include "game/cameras/camera_target_set_player.h"

#include "engine/anim/animator.h"
#include "engine/camera/virtual_camera.h"
#include "engine/reflect/reflect.h"
#include "game/framework/game_manager.h"
#include "game/player/character_controller.h"

namespace game {

using namespace engine;

void CameraTargetSetPlayer::onEnable() {
    startRoutine(waitForPlayer());
}

Routine CameraTargetSetPlayer::waitForPlayer() {
    // Polls once per frame, since this object may be enabled before the manager exists.
    while (!GameManager::Instance())
        co_await nextFrame();
    GameManager* gm = GameManager::Instance();
    Animator* player = gm->Player.get();
    VirtualCamera* vcam = gameObject().getComponent<VirtualCamera>();
    if (!player || !vcam)
        co_return;
    // The follow and look-at target is the player's model, the motor's animated character.
    Transform* model = &player->transform();
    // Without a controller or a character on it, the player's own transform stays the target.
    if (auto* motor = player->gameObject().getComponent<Qv::CharacterController>())
        if (Animator* character = motor->m_Character.get())
            model = &character->transform();
    if (SetFollow)
        vcam->follow = model;
    if (SetLookAt)
        vcam->lookAt = model;
}

KARVOSSA_REFLECT(CameraTargetSetPlayer) {
    reflect::Class<CameraTargetSetPlayer>("CameraTargetSetPlayer")
        .base<Behaviour>()
        .field("SetFollow", &CameraTargetSetPlayer::SetFollow)
        .field("SetLookAt", &CameraTargetSetPlayer::SetLookAt);
}

} // namespace game
