/*
 * Raises the delayed event from a routine started at each enable, and registers both relay classes
 * for authored content.
 */
#include "game/framework/lifecycle_relays.h"

#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void EventTriggersDelay::onEnable() { startRoutine(delayed()); }

Routine EventTriggersDelay::delayed() {
    // The delay is read as the wait begins, so changing EnableDelay during a wait counts only from
    // the next enable.
    co_await waitSeconds(EnableDelay);
    OnEnableDelayed.invoke();
}

KARVOSSA_REFLECT(EventTriggers) {
    reflect::Class<EventTriggers>("EventTriggers")
        .base<Behaviour>()
        .field("OnAwakeEvent", &EventTriggers::OnAwakeEvent)
        .field("OnEnableEvent", &EventTriggers::OnEnableEvent)
        .field("OnStartEvent", &EventTriggers::OnStartEvent)
        .field("OnDisableEvent", &EventTriggers::OnDisableEvent);
    reflect::Class<EventTriggersDelay>("EventTriggersDelay")
        .base<Behaviour>()
        .field("EnableDelay", &EventTriggersDelay::EnableDelay)
        .field("OnEnableDelayed", &EventTriggersDelay::OnEnableDelayed);
}

} // namespace game
