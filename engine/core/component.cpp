/*
 * Answers component queries through the owning game object and ties behaviours to the engine's
 * enable, disable and routine handling. Routines are started under the behaviour's own pointer,
 * which is how stopping them all finds them.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/routine_scheduler.h"

#include <typeinfo>

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
bool Component::compareTag(const std::string& tag) const { return gameObject_->tag == tag; }
const char* Component::typeName() const { return typeid(*this).name(); }

Behaviour::~Behaviour() {
    // The engine may already be gone when a behaviour is destroyed, so it is looked up only if it
    // exists.
    if (routineCount_ > 0 && Engine::hasCurrent())
        Engine::current().routines().stopAll(this);
}

void Behaviour::setEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    if (!attached())
        return;
    GameObject* go = &gameObject();
    // The flag is stored either way, but the engine is told now only for an awoken behaviour on a
    // live, active object.
    if (!go->lifecycleLive() || !go->activeInHierarchy() || !awoken())
        return;
    if (value)
        go->engine().enableBehaviour(*this);
    else
        go->engine().disableBehaviour(*this);
}

// The default callbacks take the behaviour out of their per-frame list the first time.
void Behaviour::update() { wantsUpdate_ = false; }
void Behaviour::fixedUpdate() { wantsFixedUpdate_ = false; }
void Behaviour::lateUpdate() { wantsLateUpdate_ = false; }

RoutineHandle Behaviour::startRoutine(Routine routine) {
    return gameObject().engine().routines().start(this, std::move(routine));
}

void Behaviour::stopRoutine(RoutineHandle& handle) {
    handle.stop();
    // Clears the caller's handle so it no longer refers to the stopped routine.
    handle = {};
}

void Behaviour::stopAllRoutines() { gameObject().engine().routines().stopAll(this); }

} // namespace engine
