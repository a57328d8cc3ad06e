// An authored dialogue in a scene: it holds the whole Dialogues record and starts it on the
// dialogue manager; authored events (a trigger volume, an action button, a mission step) call
// TriggerDialogue(). The close-up camera waits switched off until the dialogue raises it.
#pragma once

#include "engine/core/component.h"
#include "game/cameras/dialogues.h"

namespace game {

class DialogueTrigger : public engine::Behaviour {
public:
    bool isPlayer = false; // the player speaks: Human is the player's when left empty
    Dialogues dialogues;

    void start() override;

    void TriggerDialogue();
};

} // namespace game
