/*
 * Raises an event after a delay, by a plain wait or, with a label, by a countdown that advances
 * once a frame. Each TriggerEvent call starts its own routine, so overlapping calls each raise the
 * event.
 */
#include "game/framework/delay_trigger_event.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"

#include <cstdio>

namespace game {

using namespace engine;

void DelayTriggerEvent::TriggerEvent(float time) { startRoutine(delayed(time)); }

Routine DelayTriggerEvent::delayed(float time) {
    if (!TimerText) {
        co_await waitSeconds(time);
        Events.invoke();
        co_return;
    }
    float c = time;
    while (!approximately(c, 0.0f)) {
        if (Text* label = TimerText.get()) {
            label->gameObject().setActive(true);
            // moveTowards does not pass its target, so the last step lands on zero and ends the
            // loop.
            c = moveTowards(c, 0.0f, Time::deltaTime());
            char buf[32];
            // Rounds to the nearest whole number: 2.6 shows as 3 and 2.4 as 2.
            std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(c));
            label->text = buf;
        } else {
            // A label destroyed during the count drops the remaining time, and the event is raised
            // at once.
            c = 0.0f;
            break;
        }
        co_await nextFrame();
    }
    if (Text* label = TimerText.get())
        label->gameObject().setActive(false);
    Events.invoke();
}

KARVOSSA_REFLECT(DelayTriggerEvent) {
    reflect::Class<DelayTriggerEvent>("DelayTriggerEvent")
        .base<Behaviour>()
        .field("Events", &DelayTriggerEvent::Events)
        .field("TimerText", &DelayTriggerEvent::TimerText)
        .field("FocusPoint", &DelayTriggerEvent::FocusPoint)
        .field("foucsAuto", &DelayTriggerEvent::foucsAuto)
        .op("TriggerEvent", &DelayTriggerEvent::TriggerEvent);
}

} // namespace game
