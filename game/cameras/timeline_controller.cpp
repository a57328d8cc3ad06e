/*
 * Points a cut-scene's tracks at the live player and camera, then passes its director to the
 * cut-scene manager. Play() binds first when SetPlayer is set, since the objects to bind are
 * looked up at run time, and playback starts only after that. PlayerSet() can also be called
 * alone, in which case only the bindings change.
 */
#include "game/cameras/timeline_controller.h"

#include "engine/anim/animator.h"
#include "engine/camera/camera_brain.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "engine/timeline/timeline_player.h"
#include "game/cameras/camera_manager.h"
#include "game/cameras/timeline_manager.h"
#include "game/framework/game_manager.h"
#include "game/player/character_controller.h"

namespace game {

using namespace engine;

namespace {

// The player's model: the character of the motor on the game manager's Player.
GameObject* playerModel() {
    // A missing link anywhere in the chain gives null: the game manager, its Player, the motor on
    // the same object, or the motor's m_Character.
    GameManager* gm = GameManager::Instance();
    Animator* player = gm ? gm->Player.get() : nullptr;
    auto* motor = player ? player->gameObject().getComponent<Qv::CharacterController>() : nullptr;
    Animator* model = motor ? motor->m_Character.get() : nullptr;
    return model ? &model->gameObject() : nullptr;
}

} // namespace

void TimelineController::Play() {
    if (SetPlayer)
        PlayerSet();
    TimelineManager* manager = TimelineManager::Instance();
    // Bindings made above stay in place even when there is no manager and nothing plays.
    if (!manager) {
        Log::error("TimelineController on '" + gameObject().path() +
                   "': no TimelineManager to play the cut-scene");
        return;
    }
    // An empty m_Director arrives as null, which PlayFromTimelines() ignores.
    manager->PlayFromTimelines(m_Director.get());
}

void TimelineController::PlayerSet() {
    TimelinePlayer* director = m_Director.get();
    if (!director)
        return;
    // Outputs are picked by exact stream name, and those with another name are left alone.
    for (const TimelineOutput& out : director->outputs()) {
        if (out.streamName == "Player") {
            // Without a game manager there is no player to bind: the track keeps its binding.
            if (GameObject* model = playerModel())
                director->setGenericBinding(out.streamName, model);
        } else if (out.streamName == "Camera") {
            // Without a rig or a brain the camera track keeps the binding it had.
            CameraManager* rig = CameraManager::Instance();
            if (CameraBrain* brain = rig ? rig->CameraBrain.get() : nullptr)
                director->setGenericBinding(out.streamName, &brain->gameObject());
        }
    }
}

KARVOSSA_REFLECT(TimelineController) {
    reflect::Class<TimelineController>("TimelineController")
        .base<Behaviour>()
        .field("SetPlayer", &TimelineController::SetPlayer)
        .field("m_Director", &TimelineController::m_Director)
        .op("Play", &TimelineController::Play)
        .op("PlayerSet", &TimelineController::PlayerSet);
}

} // namespace game
