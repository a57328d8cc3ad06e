/*
 * Registers the members of the two dialogue records with reflection, first the single line and
 * then the whole dialogue that holds a list of such lines.
 */
#include "game/cameras/dialogues.h"

#include "engine/camera/virtual_camera.h"
#include "engine/reflect/reflect.h"
#include "game/player/action_trigger.h"
#include "game/player/humanoid_behavior.h"

namespace game {

KARVOSSA_REFLECT(Dialogues) {
    engine::reflect::Record<Dialogue>("Dialogue")
        .field("sentences", &Dialogue::sentences)
        .field("Actions", &Dialogue::Actions)
        .field("TriggerEvents", &Dialogue::TriggerEvents);
    // The registered names are plain strings, separate from the members: renaming a member does
    // not change its name here. "FiledOfview" follows the spelling of the struct.
    engine::reflect::Record<Dialogues>("Dialogues")
        .field("Human", &Dialogues::Human)
        .field("AtEndDefaultState", &Dialogues::AtEndDefaultState)
        .field("dialogue", &Dialogues::dialogue)
        .field("DialogueEndEvent", &Dialogues::DialogueEndEvent)
        .field("Focus", &Dialogues::Focus)
        .field("FiledOfview", &Dialogues::FiledOfview)
        .field("BlendModeStart", &Dialogues::BlendModeStart)
        .field("BlendModeEnd", &Dialogues::BlendModeEnd);
}

} // namespace game
