// The authored records of a dialogue: Dialogue is one line (its text, an optional action a
// character starts when the line is shown, events fired then); Dialogues is a whole dialogue
// of one speaker with its close-up camera and the blends into and out of it. Both are plain
// records held by value by the scene components that author them (DialogueTrigger).
#pragma once

#include "engine/camera/camera_blend.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace engine {
class VirtualCamera;
}

namespace game {

class ActionTrigger;
class HumanoidBehavior;

struct Dialogue {
    std::string sentences; // the line's text (one line per record)
    engine::Ref<ActionTrigger> Actions;
    engine::Event TriggerEvents;
};

struct Dialogues {
    engine::Ref<HumanoidBehavior> Human; // the speaker; its CharacterName is shown
    bool AtEndDefaultState = true;
    std::vector<Dialogue> dialogue;
    engine::Event DialogueEndEvent;
    engine::Ref<engine::VirtualCamera> Focus; // the close-up camera; required
    float FiledOfview = 22.0f;
    engine::CameraBlendDefinition BlendModeStart{engine::CameraBlendStyle::EaseInOut, 2.0f, {}};
    engine::CameraBlendDefinition BlendModeEnd{engine::CameraBlendStyle::EaseInOut, 2.0f, {}};
};

} // namespace game
