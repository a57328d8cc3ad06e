// timerScript: a repeating countdown that raises an authored event each time it runs out (and
// when stopped), then starts again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace game {

class timerScript : public engine::Behaviour {
public:
    bool CanStartTime = false;
    float timeStart = 0.0f;
    engine::Event TimeEndEvent;
    float TempTime = 0.0f;

    void start() override;
    void update() override;
    void stopTimer();
};

} // namespace game
