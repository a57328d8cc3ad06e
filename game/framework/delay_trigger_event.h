// DelayTriggerEvent: raises its authored event a given time after TriggerEvent, counting the
// whole seconds down on a label when it has one.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"

namespace engine {
class Text;
}

namespace game {

class DelayTriggerEvent : public engine::Behaviour {
public:
    engine::Event Events;
    engine::Ref<engine::Text> TimerText;
    engine::Ref<engine::Transform> FocusPoint;
    bool foucsAuto = false;

    void TriggerEvent(float time);

private:
    engine::Routine delayed(float time);
};

} // namespace game
