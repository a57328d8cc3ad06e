/*
 * Hands an authored dialogue to the dialogue manager when an event asks for it. At start the
 * component fills in a missing speaker from the player and switches the close-up camera's object
 * off; each trigger then passes the stored record by reference, so the same dialogue can be
 * started again.
 */
#include "game/cameras/dialogue_trigger.h"

#include "engine/anim/animator.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"
#include "game/cameras/dialogue_manager.h"
#include "game/framework/game_manager.h"
#include "game/player/humanoid_behavior.h"

namespace game {

using namespace engine;

void DialogueTrigger::start() {
    // The look-up is made once, so Human stays empty if there is no game manager or player at this
    // moment. A speaker that was authored is kept.
    if (isPlayer && !dialogues.Human)
        if (GameManager* gm = GameManager::Instance())
            if (Animator* player = gm->Player.get())
                dialogues.Human = player->gameObject().getComponent<HumanoidBehavior>();
    if (VirtualCamera* focus = dialogues.Focus.get())
        focus->gameObject().setActive(false);
}

void DialogueTrigger::TriggerDialogue() {
    DialogueManager* manager = DialogueManager::Instance();
    if (!manager) {
        Log::error("DialogueTrigger on '" + gameObject().path() +
                   "': no DialogueManager to start the dialogue");
        return;
    }
    manager->StartDialogue(dialogues);
}

KARVOSSA_REFLECT(DialogueTrigger) {
    reflect::Class<DialogueTrigger>("DialogueTrigger")
        .base<Behaviour>()
        .field("isPlayer", &DialogueTrigger::isPlayer)
        .field("dialogues", &DialogueTrigger::dialogues)
        .op("TriggerDialogue", &DialogueTrigger::TriggerDialogue);
}

} // namespace game
