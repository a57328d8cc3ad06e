/*
 * Three trigger-volume components compare the tag of an entering or leaving collider with their
 * TriggerTags and raise events for a match. TriggerEvents also runs an optional conditional slot
 * and can hide a button on exit, LookAtTrigger turns its lookers, and MakeChildEvent reparents the
 * collider's object. In each handler the work is done once per matching entry, so a tag listed
 * twice acts twice and an empty list does nothing.
 */
#include "game/framework/volume_relays.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "game/framework/button_relays.h"

#include <cmath>

namespace game {

using namespace engine;

// The comparison is exact and case-sensitive: "player" does not match "Player".
bool TriggerEvents::CheckTags(const Collider& other, const std::string& tag) { return other.gameObject().tag == tag; }
bool LookAtTrigger::CheckTags(const Collider& other, const std::string& tag) { return other.gameObject().tag == tag; }
bool MakeChildEvent::CheckTags(const Collider& other, const std::string& tag) { return other.gameObject().tag == tag; }

void TriggerEvents::onTriggerEnter(Collider& other) {
    // The loop runs over a copy because the events raised inside it may change TriggerTags, which
    // would invalidate iteration over the member itself. The other handlers copy for the same
    // reason.
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag))
            continue;
        OnTriggerEnterEvent.invoke();
        // The slot is read after the event, so a listener that sets or clears it affects this same
        // entry.
        if (ConditionalTriggerEvents* slot = OnEnterConditionalEvents.get())
            slot->OnEvent();
    }
}

void TriggerEvents::onTriggerExit(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag))
            continue;
        OnTriggerExitEvent.invoke();
        if (ConditionalTriggerEvents* slot = OnExitConditionalEvents.get())
            slot->OnEvent();
        // The button is looked up through a ButtonEventsAssign on the trigger's own object; a
        // trigger without one, or with no button assigned, skips this step.
        if (auto* assign = gameObject().getComponent<ButtonEventsAssign>())
            if (Button* b = assign->Button.get())
                b->gameObject().setActive(false);
    }
}

bool LookAtTrigger::hasEnterEvent() const {
    // Counts both calls set up in data and listeners added at run time; either kind is enough.
    return OnTriggerEnterEvent.persistentCallCount() > 0 || OnTriggerEnterEvent.listenerCount() > 0;
}

void LookAtTrigger::onTriggerEnter(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag) || !hasEnterEvent())
            continue;
        // The lookers are turned before the event is raised, so its listeners see the new
        // rotations. This happens on entry only, not on each frame spent inside.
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

void LookAtTrigger::LookAt(Transform* t, Transform* looker) {
    if (!t || !looker)
        return;
    // The direction runs from the trigger, not from the looker, to the target, and the blend below
    // also starts from the trigger's rotation.
    Quat q = lookRotation(t->position() - transform().position());
    // Keep the turn about the vertical axis only.
    q.x = 0.0f;
    q.z = 0.0f;
    // Dropping x and z leaves a quaternion shorter than 1, so w and y are rescaled: 0.6 and 0.6
    // have length about 0.849 and become about 0.707 each, a quarter turn. If both are almost 0
    // there is no turn to keep, and identity avoids a division by zero.
    const float len = std::sqrt(q.w * q.w + q.y * q.y);
    q = len > 1e-6f ? Quat(q.w / len, 0.0f, q.y / len, 0.0f) : kIdentity;
    // The factor reaches 1 at frames of 0.01 s or longer, which gives the full turn at once; a
    // frame of 0.005 s gives half of it.
    looker->setRotation(slerp(transform().rotation(), q, clamp01(Time::deltaTime() * 100.0f)));
}

void MakeChildEvent::onTriggerEnter(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag))
            continue;
        // Reparenting comes before the event, so listeners already find the object under this
        // volume.
        other.transform().setParent(&transform(), true);
        OnTriggerEnterEvent.invoke();
    }
}

void MakeChildEvent::onTriggerExit(Collider& other) {
    const auto tags = TriggerTags;
    for (const std::string& tag : tags) {
        if (!CheckTags(other, tag))
            continue;
        // The object is left without a parent, whatever parent it had before it entered.
        other.transform().setParent(nullptr, true);
        OnTriggerExitEvent.invoke();
    }
}

KARVOSSA_REFLECT(TriggerEvents) {
    // The Add operations set a single slot and replace what it held; they do not build up a list.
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
}

} // namespace game
