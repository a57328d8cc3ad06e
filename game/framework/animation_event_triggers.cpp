/*
 * Matches the string sent by an animation clip against an authored list and raises the event of
 * the entry found.
 */
#include "game/framework/animation_event_triggers.h"

#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

// The comparison is exact, and the first match ends the search: of two entries with the same name
// only the earlier one is raised. A string without an entry does nothing.
void AnimationEventTriggers::EventTrigger(std::string str) {
    for (auto& record : AnimationCallBacks) {
        if (record.EventCallBack == str) {
            record.OnEventCallBack.invoke();
            return;
        }
    }
}

KARVOSSA_REFLECT(AnimationEventTriggers) {
    reflect::Record<Qv::AnimationEvents>("Qv.AnimationEvents")
        .field("EventCallBack", &Qv::AnimationEvents::EventCallBack)
        .field("OnEventCallBack", &Qv::AnimationEvents::OnEventCallBack);
    reflect::Class<AnimationEventTriggers>("AnimationEventTriggers")
        .base<Behaviour>()
        .field("AnimationCallBacks", &AnimationEventTriggers::AnimationCallBacks)
        .op("EventTrigger", &AnimationEventTriggers::EventTrigger);
}

} // namespace game
