// CounterForToturial: counts tutorial actions raised by authored events. Once the count reaches
// CountDown, every further increment raises OnCountDone again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace game {

class CounterForToturial : public engine::Behaviour {
public:
    int CountDown = 3;
    engine::Event OnCountDone;
    int TempCount = 0;

    void IncrementInCounter();
    void DecrementInCounter();
};

} // namespace game
