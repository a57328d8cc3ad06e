/*
 * Holds the one callback slot that all instances share and lets an animation event run it, leaving
 * an empty slot alone.
 */
#include "game/combat/animation_events.h"

#include "engine/reflect/reflect.h"

namespace game {

engine::CallbackList AnimationEvents::AnimEvents;

void AnimationEvents::AnimationCall() {
    if (!AnimEvents.empty())
        AnimEvents.invoke();
}

KARVOSSA_REFLECT(AnimationEvents) {
    engine::reflect::Class<AnimationEvents>("AnimationEvents")
        .base<engine::Behaviour>()
        .op("AnimationCall", &AnimationEvents::AnimationCall);
}

} // namespace game
