/*
 * Turns trigger contacts, button clicks, delays and animation calls into authored events. The
 * trigger classes share one pattern: compare the other object's tag with each listed tag and act
 * once for each match. For the action button, AssignEvents arms it, a click runs Events, and
 * Events disarms and hides it again. The timed relays are coroutines begun with startRoutine,
 * which raise their event when the wait is over.
 */
#include "game/framework/relays.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/framework/ui_manager.h"

#include <cmath>
#include <cstdio>

namespace game {

using namespace engine;

bool TriggerEvents::CheckTags(const Collider& other, const std::string& tag) { return other.gameObject().tag == tag; }
bool LookAtTrigger::CheckTags(const Collider& other, const std::string& tag) { return other.gameObject().tag == tag; }
bool MakeChildEvent::CheckTags(const Collider& other, const std::string& tag) { return other.gameObject().tag == tag; }

void TriggerEvents::onTriggerEnter(Collider& other) {
    // Works on a copy, because the events raised in the loop can run handlers that change
    // TriggerTags, and that would break the iteration.
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag))
            continue;
        OnTriggerEnterEvent.invoke();
        // Read after the event above has run, so a handler that swaps the slot already affects
        // this same contact.
        if (ConditionalTriggerEvents* slot = OnEnterConditionalEvents.get())
            slot->OnEvent();
    }
}

// Mirrors the enter side, then hides the action button if this object also carries a
// ButtonEventsAssign, so the action is not offered once the visitor has left.
void TriggerEvents::onTriggerExit(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag))
            continue;
        OnTriggerExitEvent.invoke();
        if (ConditionalTriggerEvents* slot = OnExitConditionalEvents.get())
            slot->OnEvent();
        // The button is only hidden and its click handler stays; AssignEvents shows it again and
        // replaces the handler.
        if (auto* assign = gameObject().getComponent<ButtonEventsAssign>())
            if (Button* b = assign->Button.get())
                b->gameObject().setActive(false);
    }
}

// Arms the button: finds it, shows it and makes this component its only listener. With no button
// set and no UIManager to supply one, nothing happens.
void ButtonEventsAssign::AssignEvents() {
    if (!Button) {
        UIManager* ui = UIManager::Instance();
        // Kept in the field, so the UIManager is not asked again while this reference holds.
        if (ui)
            Button = ui->ActionButton;
    }
    engine::Button* b = Button.get();
    if (!b)
        return;
    b->gameObject().setActive(true);
    // Without this, arming twice would run Events twice on one click.
    b->onClick.removeAllListeners();
    // The shared action button serves one arming at a time: this handler replaces any other.
    Ref<ButtonEventsAssign> self(this);
    // Captures a Ref and not a bare this: the button can outlive this component, and a click after
    // that does nothing.
    b->onClick.addListener([self] {
        if (ButtonEventsAssign* s = self.get())
            s->Events();
    });
}

// Raises the authored event first and the conditional slot second, then disarms. One arming
// therefore serves one click, and the button stays hidden until AssignEvents runs again.
void ButtonEventsAssign::Events() {
    OnButtonClick.invoke();
    if (ConditionalTriggerEvents* slot = ConditionalEvents.get())
        slot->OnEvent();
    if (engine::Button* b = Button.get()) {
        b->onClick.removeAllListeners();
        b->gameObject().setActive(false);
    }
}

// Runs the button's click handlers directly, without a press on the screen.
void ButtonInvoker::OnClickInvokeButtton() {
    if (engine::Button* b = Button.get())
        b->onClick.invoke();
}

// Every enable starts a new wait of EnableDelay.
void EventTriggersDelay::onEnable() { startRoutine(delayed()); }

Routine EventTriggersDelay::delayed() {
    co_await waitSeconds(EnableDelay);
    OnEnableDelayed.invoke();
}

void DelayTriggerEvent::TriggerEvent(float time) { startRoutine(delayed(time)); }

// Two ways to wait: without a label, one plain delay; with a label, a countdown that rewrites the
// text each frame. Both end by raising Events once.
Routine DelayTriggerEvent::delayed(float time) {
    if (!TimerText) {
        co_await waitSeconds(time);
        Events.invoke();
        co_return;
    }
    float c = time;
    // moveTowards stops at zero and does not pass it, so the loop is sure to end. A time of 0
    // skips the loop and raises Events at once.
    while (!approximately(c, 0.0f)) {
        if (Text* label = TimerText.get()) {
            label->gameObject().setActive(true);
            c = moveTowards(c, 0.0f, Time::deltaTime());
            char buf[32];
            // Rounds to the nearest whole number, not up: 2.6 left shows "3" and 0.4 left shows
            // "0".
            std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(c));
            label->text = buf;
        } else {
            // The label went away during the countdown: the rest of the wait is dropped and Events
            // is raised straight away.
            c = 0.0f;
            break;
        }
        co_await nextFrame();
    }
    // Fetched again, since the label may have gone while the routine was waiting.
    if (Text* label = TimerText.get())
        label->gameObject().setActive(false);
    Events.invoke();
}

bool LookAtTrigger::hasEnterEvent() const {
    return OnTriggerEnterEvent.persistentCallCount() > 0 || OnTriggerEnterEvent.listenerCount() > 0;
}

void LookAtTrigger::onTriggerEnter(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        // The check for an enter event stands before the turning, so lookers stay as they are when
        // there is nothing to raise.
        if (!CheckTags(other, tag) || !hasEnterEvent())
            continue;
        // Lookers turn before the event is raised, so its handlers find them already turned.
        for (const auto& looker : Looker)
            LookAt(&other.transform(), looker.get());
        OnTriggerEnterEvent.invoke();
    }
}

void LookAtTrigger::onTriggerExit(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags)
        if (CheckTags(other, tag))
            OnTriggerExitEvent.invoke();
}

// The direction runs from this trigger to t and not from the looker, so all lookers are given the
// same facing. Empty Looker entries end here.
void LookAtTrigger::LookAt(Transform* t, Transform* looker) {
    if (!t || !looker)
        return;
    Quat q = lookRotation(t->position() - transform().position());
    // Keep the turn about the vertical axis only.
    q.x = 0.0f;
    q.z = 0.0f;
    // Dropping x and z leaves a quaternion shorter than one, and dividing by its length makes it a
    // rotation again: w 0.6 and y 0.6 become 0.707 each, a quarter turn. If nothing is left,
    // identity stands in and avoids a division by zero.
    const float len = std::sqrt(q.w * q.w + q.y * q.y);
    q = len > 1e-6f ? Quat(q.w / len, 0.0f, q.y / len, 0.0f) : kIdentity;
    // The share reaches 1 once a frame lasts 0.01 s, so at 60 frames a second the turn is complete
    // in one call; a 0.005 s frame goes half way.
    looker->setRotation(slerp(transform().rotation(), q, clamp01(Time::deltaTime() * 100.0f)));
}

void MakeChildEvent::onTriggerEnter(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag))
            continue;
        // Attached before the event, so handlers see the object already under this transform.
        other.transform().setParent(&transform(), true);
        OnTriggerEnterEvent.invoke();
    }
}

void MakeChildEvent::onTriggerExit(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag))
            continue;
        // The object ends up with no parent; the one it had before entering is not remembered.
        other.transform().setParent(nullptr, true);
        OnTriggerExitEvent.invoke();
    }
}

// Raises the first record whose name matches and stops; an unknown name does nothing. Returning
// right after the call also means the list is not read again once a handler may have changed it.
void AnimationEventTriggers::EventTrigger(std::string str) {
    for (auto& record : AnimationCallBacks) {
        if (record.EventCallBack == str) {
            record.OnEventCallBack.invoke();
            return;
        }
    }
}

KARVOSSA_REFLECT(Relays) {
    reflect::Class<EventTriggers>("EventTriggers")
        .base<Behaviour>()
        .field("OnAwakeEvent", &EventTriggers::OnAwakeEvent)
        .field("OnEnableEvent", &EventTriggers::OnEnableEvent)
        .field("OnStartEvent", &EventTriggers::OnStartEvent)
        .field("OnDisableEvent", &EventTriggers::OnDisableEvent);
    reflect::Class<ConditionalTriggerEvents>("ConditionalTriggerEvents")
        .base<Behaviour>()
        .field("ConditionalEvent", &ConditionalTriggerEvents::ConditionalEvent)
        .op("OnEvent", &ConditionalTriggerEvents::OnEvent);
    reflect::Class<TriggerEvents>("TriggerEvents")
        .base<Behaviour>()
        .field("TriggerTags", &TriggerEvents::TriggerTags)
        .field("OnTriggerEnterEvent", &TriggerEvents::OnTriggerEnterEvent)
        .field("OnTriggerExitEvent", &TriggerEvents::OnTriggerExitEvent)
        .field("OnEnterConditionalEvents", &TriggerEvents::OnEnterConditionalEvents)
        .field("OnExitConditionalEvents", &TriggerEvents::OnExitConditionalEvents)
        .op("AddOnEnterConditionalEvent", &TriggerEvents::AddOnEnterConditionalEvent)
        .op("AddOnExitConditionalEvent", &TriggerEvents::AddOnExitConditionalEvent)
        .op("RemoveOnEnterConditionalEvent", &TriggerEvents::RemoveOnEnterConditionalEvent)
        .op("RemoveOnExitConditionalEvent", &TriggerEvents::RemoveOnExitConditionalEvent);
    reflect::Class<ButtonEventsAssign>("ButtonEventsAssign")
        .base<Behaviour>()
        .field("Button", &ButtonEventsAssign::Button)
        .field("OnButtonClick", &ButtonEventsAssign::OnButtonClick)
        .field("ConditionalEvents", &ButtonEventsAssign::ConditionalEvents)
        .op("AssignEvents", &ButtonEventsAssign::AssignEvents)
        .op("Events", &ButtonEventsAssign::Events)
        .op("AddConditionalEvent", &ButtonEventsAssign::AddConditionalEvent)
        .op("RemoveConditionalEvent", &ButtonEventsAssign::RemoveConditionalEvent);
    reflect::Class<ButtonInvoker>("ButtonInvoker")
        .base<Behaviour>()
        .field("Button", &ButtonInvoker::Button)
        .op("OnClickInvokeButtton", &ButtonInvoker::OnClickInvokeButtton);
    reflect::Class<EventTriggersDelay>("EventTriggersDelay")
        .base<Behaviour>()
        .field("EnableDelay", &EventTriggersDelay::EnableDelay)
        .field("OnEnableDelayed", &EventTriggersDelay::OnEnableDelayed);
    reflect::Class<DelayTriggerEvent>("DelayTriggerEvent")
        .base<Behaviour>()
        .field("Events", &DelayTriggerEvent::Events)
        .field("TimerText", &DelayTriggerEvent::TimerText)
        .field("FocusPoint", &DelayTriggerEvent::FocusPoint)
        .field("foucsAuto", &DelayTriggerEvent::foucsAuto)
        .op("TriggerEvent", &DelayTriggerEvent::TriggerEvent);
    reflect::Class<LookAtTrigger>("LookAtTrigger")
        .base<Behaviour>()
        .field("TriggerTags", &LookAtTrigger::TriggerTags)
        .field("Looker", &LookAtTrigger::Looker)
        .field("OnTriggerEnterEvent", &LookAtTrigger::OnTriggerEnterEvent)
        .field("OnTriggerExitEvent", &LookAtTrigger::OnTriggerExitEvent);
    reflect::Class<MakeChildEvent>("MakeChildEvent")
        .base<Behaviour>()
        .field("TriggerTags", &MakeChildEvent::TriggerTags)
        .field("OnTriggerEnterEvent", &MakeChildEvent::OnTriggerEnterEvent)
        .field("OnTriggerExitEvent", &MakeChildEvent::OnTriggerExitEvent);
    // Registered as a Record, not a Class: it is a plain struct without the Behaviour base, held
    // by value in AnimationCallBacks.
    reflect::Record<Qv::AnimationEvents>("Qv.AnimationEvents")
        .field("EventCallBack", &Qv::AnimationEvents::EventCallBack)
        .field("OnEventCallBack", &Qv::AnimationEvents::OnEventCallBack);
    reflect::Class<AnimationEventTriggers>("AnimationEventTriggers")
        .base<Behaviour>()
        .field("AnimationCallBacks", &AnimationEventTriggers::AnimationCallBacks)
        .op("EventTrigger", &AnimationEventTriggers::EventTrigger);
}

} // namespace game
