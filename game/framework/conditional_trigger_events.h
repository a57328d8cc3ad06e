// ConditionalTriggerEvents: a pluggable slot of authored calls. Missions plug one into a
// trigger volume or an action button for a while (AddOnEnterConditionalEvent and the like) so
// that the volume or the button raises it as well as its own event.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace game {

class ConditionalTriggerEvents : public engine::Behaviour {
public:
    engine::Event ConditionalEvent;
    void OnEvent() { ConditionalEvent.invoke(); }
};

} // namespace game
