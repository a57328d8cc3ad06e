// Trigger-volume relays: authored events raised when a tagged object enters or leaves a
// volume, volumes that turn characters towards whoever enters, and volumes that carry an
// entering object along (it becomes their child until it leaves).
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"
#include "game/framework/conditional_trigger_events.h"

#include <string>
#include <vector>

namespace engine {
class Collider;
}

namespace game {

class TriggerEvents : public engine::Behaviour {
public:
    std::vector<std::string> TriggerTags{"Player"};
    engine::Event OnTriggerEnterEvent;
    engine::Event OnTriggerExitEvent;
    engine::Ref<ConditionalTriggerEvents> OnEnterConditionalEvents;
    engine::Ref<ConditionalTriggerEvents> OnExitConditionalEvents;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void AddOnEnterConditionalEvent(ConditionalTriggerEvents* events) { OnEnterConditionalEvents = events; }
    void AddOnExitConditionalEvent(ConditionalTriggerEvents* events) { OnExitConditionalEvents = events; }
    void RemoveOnEnterConditionalEvent() { OnEnterConditionalEvents = nullptr; }
    void RemoveOnExitConditionalEvent() { OnExitConditionalEvents = nullptr; }
    static bool CheckTags(const engine::Collider& other, const std::string& tag);
};

class LookAtTrigger : public engine::Behaviour {
public:
    std::vector<std::string> TriggerTags{"Player"};
    std::vector<engine::Ref<engine::Transform>> Looker;
    engine::Event OnTriggerEnterEvent;
    engine::Event OnTriggerExitEvent;
    // Set when the enter event has calls or listeners; a trigger without one turns nobody.
    bool hasEnterEvent() const;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void LookAt(engine::Transform* t, engine::Transform* looker);
    static bool CheckTags(const engine::Collider& other, const std::string& tag);
};

class MakeChildEvent : public engine::Behaviour {
public:
    std::vector<std::string> TriggerTags{"Player"};
    engine::Event OnTriggerEnterEvent;
    engine::Event OnTriggerExitEvent;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    static bool CheckTags(const engine::Collider& other, const std::string& tag);
};

} // namespace game
