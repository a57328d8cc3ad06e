// Relays through which missions raise authored events: lifecycle moments, tagged objects
// entering or leaving trigger volumes, the HUD's shared action button, animation events,
// pluggable conditional slots, delays and countdowns, and volumes that turn characters
// towards whoever enters or carry entering objects along.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"

#include <string>
#include <vector>

namespace engine {
class Button;
class Text;
class Collider;
} // namespace engine

namespace game {

// Forwards four engine callbacks to events, so a scene can react to an object's life without code.
// The order of the events is the order in which the engine makes the calls.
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

// An event in a component of its own, so that TriggerEvents and ButtonEventsAssign can refer to it
// and have it swapped at run time while their own events stay as authored.
class ConditionalTriggerEvents : public engine::Behaviour {
public:
    engine::Event ConditionalEvent;
    void OnEvent() { ConditionalEvent.invoke(); }
};

// Raises events when an object with a listed tag enters or leaves. For each match its own event
// comes first and the conditional slot second.
class TriggerEvents : public engine::Behaviour {
public:
    // Any one entry is enough to match. An empty list ignores everyone, and a tag listed twice
    // raises the events twice.
    std::vector<std::string> TriggerTags{"Player"};
    engine::Event OnTriggerEnterEvent;
    engine::Event OnTriggerExitEvent;
    engine::Ref<ConditionalTriggerEvents> OnEnterConditionalEvents;
    engine::Ref<ConditionalTriggerEvents> OnExitConditionalEvents;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    // There is one slot, not a list: adding replaces what was there.
    void AddOnEnterConditionalEvent(ConditionalTriggerEvents* events) { OnEnterConditionalEvents = events; }
    void AddOnExitConditionalEvent(ConditionalTriggerEvents* events) { OnExitConditionalEvents = events; }
    void RemoveOnEnterConditionalEvent() { OnEnterConditionalEvents = nullptr; }
    void RemoveOnExitConditionalEvent() { OnExitConditionalEvents = nullptr; }
    static bool CheckTags(const engine::Collider& other, const std::string& tag);
};

// Lends a button to this component for a single click. AssignEvents must run before each use, as
// Events hides the button and removes its listeners.
class ButtonEventsAssign : public engine::Behaviour {
public:
    // Set it to use a particular button; if empty, AssignEvents fills it with the UIManager's
    // ActionButton. The member hides the type's name inside the class, hence engine::Button in the
    // code.
    engine::Ref<engine::Button> Button;
    engine::Event OnButtonClick;
    engine::Ref<ConditionalTriggerEvents> ConditionalEvents;

    void AssignEvents();
    void Events();
    void AddConditionalEvent(ConditionalTriggerEvents* events) { ConditionalEvents = events; }
    void RemoveConditionalEvent() { ConditionalEvents = nullptr; }
};

class ButtonInvoker : public engine::Behaviour {
public:
    engine::Ref<engine::Button> Button;
    void OnClickInvokeButtton();
};

class EventTriggersDelay : public engine::Behaviour {
public:
    // Seconds, counted from each enable.
    float EnableDelay = 0.0f;
    engine::Event OnEnableDelayed;

    void onEnable() override;

private:
    engine::Routine delayed();
};

class DelayTriggerEvent : public engine::Behaviour {
public:
    engine::Event Events;
    // Optional; its presence switches from a silent wait to a visible countdown.
    engine::Ref<engine::Text> TimerText;
    engine::Ref<engine::Transform> FocusPoint;
    bool foucsAuto = false;

    // Time is in seconds. Each call starts its own routine and cancels none, so two calls raise
    // Events twice.
    void TriggerEvent(float time);

private:
    engine::Routine delayed(float time);
};

// Turns the listed transforms towards whoever enters, then raises its event. The turn is made once
// per contact, not followed from frame to frame.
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

// Carries objects along: a matching object becomes a child of this transform on entering and is
// detached on leaving.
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

namespace Qv {

// Pairs a name with the event to raise when an animation calls EventTrigger with that name.
struct AnimationEvents {
    std::string EventCallBack;
    engine::Event OnEventCallBack;
};

} // namespace Qv

namespace game {

class AnimationEventTriggers : public engine::Behaviour {
public:
    // Order matters if a name is repeated: only the first record with it is ever raised.
    std::vector<Qv::AnimationEvents> AnimationCallBacks;
    void EventTrigger(std::string str);
};

} // namespace game
