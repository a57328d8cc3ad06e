/*
 * Keeps a running count that authored events raise or lower, and invokes an event when an
 * increment finds the count at or above its goal.
 */
#include "game/laptop/counter_for_toturial.h"

#include "engine/reflect/reflect.h"

namespace game {

void CounterForToturial::IncrementInCounter() {
    ++TempCount;
    // With CountDown at 3, the third increment invokes the event; a decrement to 2 followed by
    // another increment invokes it again.
    if (TempCount >= CountDown)
        OnCountDone.invoke();
}

void CounterForToturial::DecrementInCounter() {
    // The floor at 0 keeps early decrements from adding to the number of increments needed.
    if (TempCount > 0)
        --TempCount;
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(CounterForToturial) {
    reflect::Class<CounterForToturial>("CounterForToturial")
        .base<engine::Behaviour>()
        .field("CountDown", &CounterForToturial::CountDown)
        .field("OnCountDone", &CounterForToturial::OnCountDone)
        .field("TempCount", &CounterForToturial::TempCount)
        .op("IncrementInCounter", &CounterForToturial::IncrementInCounter)
        .op("DecrementInCounter", &CounterForToturial::DecrementInCounter);
}

} // namespace game
