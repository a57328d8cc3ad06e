/*
 * Registers the slot's event and its OnEvent call with reflection, so that authored data can reach
 * both by name.
 */
#include "game/framework/conditional_trigger_events.h"

#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

KARVOSSA_REFLECT(ConditionalTriggerEvents) {
    reflect::Class<ConditionalTriggerEvents>("ConditionalTriggerEvents")
        .base<Behaviour>()
        .field("ConditionalEvent", &ConditionalTriggerEvents::ConditionalEvent)
        .op("OnEvent", &ConditionalTriggerEvents::OnEvent);
}

} // namespace game
