/*
 * Counts TempTime down by the frame time and, at zero, fires TimeEndEvent and reloads it from
 * timeStart.
 */
#include "game/business/timer_script.h"

#include "engine/core/time.h"
#include "engine/reflect/reflect.h"

namespace game {

void timerScript::start() {
    CanStartTime = true;
    TempTime = timeStart;
}

void timerScript::update() {
    if (!CanStartTime)
        return;
    TempTime -= engine::Time::deltaTime();
    // The overshoot is dropped: 0.02 left and a frame of 0.05 give -0.03, and the next round still
    // starts at the full timeStart.
    if (TempTime <= 0.0f) {
        TimeEndEvent.invoke();
        TempTime = timeStart;
    }
}

// CanStartTime is left alone, so a running countdown goes on from timeStart.
void timerScript::stopTimer() {
    TimeEndEvent.invoke();
    TempTime = timeStart;
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(timerScript) {
    reflect::Class<timerScript>("timerScript")
        .base<engine::Behaviour>()
        .field("CanStartTime", &timerScript::CanStartTime)
        .field("timeStart", &timerScript::timeStart)
        .field("TimeEndEvent", &timerScript::TimeEndEvent)
        .field("TempTime", &timerScript::TempTime)
        .op("stopTimer", &timerScript::stopTimer);
}

} // namespace game
