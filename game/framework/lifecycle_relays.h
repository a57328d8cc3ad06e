// Lifecycle relays: authored events raised at an object's lifecycle moments (created,
// switched on, started, switched off) and once a set time after it is switched on.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace game {

class EventTriggers : public engine::Behaviour {
public:
    engine::Event OnAwakeEvent;
    engine::Event OnEnableEvent;
    engine::Event OnStartEvent;
    engine::Event OnDisableEvent;

    void awake() override { OnAwakeEvent.invoke(); }
    void onEnable() override { OnEnableEvent.invoke(); }
    void start() override { OnStartEvent.invoke(); }
    void onDisable() override { OnDisableEvent.invoke(); }
};

class EventTriggersDelay : public engine::Behaviour {
public:
    float EnableDelay = 0.0f;
    engine::Event OnEnableDelayed;

    void onEnable() override;

private:
    engine::Routine delayed();
};

} // namespace game
