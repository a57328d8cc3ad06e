// Button relays: arming the HUD's shared action button with an authored event (one arming at
// a time; a click raises it once and hides the button), and pressing a button from an
// authored event.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "game/framework/conditional_trigger_events.h"

namespace engine {
class Button;
}

namespace game {

class ButtonEventsAssign : public engine::Behaviour {
public:
    engine::Ref<engine::Button> Button;
    engine::Event OnButtonClick;
    engine::Ref<ConditionalTriggerEvents> ConditionalEvents;

    void AssignEvents();
    void Events();
    void AddConditionalEvent(ConditionalTriggerEvents* events) { ConditionalEvents = events; }
    void RemoveConditionalEvent() { ConditionalEvents = nullptr; }
};

class ButtonInvoker : public engine::Behaviour {
public:
    engine::Ref<engine::Button> Button;
    void OnClickInvokeButtton();
};

} // namespace game
