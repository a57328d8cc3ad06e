// Components and behaviours: the pieces of game code attached to scene objects.
// The lifecycle calls and their order are the engine's (see engine.h for the frame order):
// awake once when the object is first active in the hierarchy; onEnable/onDisable when the
// behaviour starts or stops receiving calls; start once before the first update.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <string>

namespace engine {

class GameObject;
class Transform;
class Engine;
// Defined by the physics module; only referred to here.
class Collider;
struct Collision;
class Collider2D;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;
    Component& operator=(const Component&) { return *this; }

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;
    bool compareTag(const std::string& tag) const;

    // The C++ type's (mangled) name, for diagnostics; the reflection registry knows the
    // registered name (Registry::classOf).
    virtual const char* typeName() const;

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onDestroy() {}

    bool awoken() const { return awoken_; }
    bool attached() const { return gameObject_ != nullptr; }
    // Taken off its object already (getComponent no longer finds it).
    bool destroyed() const { return destroyed_; }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool destroyed_ = false;
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    ~Behaviour() override;
    Behaviour& operator=(const Behaviour& other) {
        enabled_ = other.enabled_;
        return *this;
    }

    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    // Enabled, on an object active in the hierarchy, and receiving calls.
    bool isActiveAndEnabled() const { return receiving_; }

    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update();
    virtual void fixedUpdate();
    virtual void lateUpdate();

    // Physics callbacks, delivered after the physics step.
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter2D(Collider2D&) {}
    virtual void onTriggerExit2D(Collider2D&) {}
    // Animation callbacks.
    virtual void onAnimatorMove() {}
    virtual void onAnimatorIK(int /*layer*/) {}

    // Routines: start at once up to their first wait; stop when the behaviour is destroyed
    // or its object is switched off (not when only the behaviour is disabled).
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle& handle);
    void stopAllRoutines();
    int routineCount() const { return routineCount_; }

    bool started() const { return started_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class RoutineScheduler;
    bool enabled_ = true;
    bool receiving_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    // Which per-frame lists the behaviour is in; cleared when the default (empty) callback
    // runs once, so behaviours without an update cost nothing per frame.
    bool wantsUpdate_ = true;
    bool wantsFixedUpdate_ = true;
    bool wantsLateUpdate_ = true;
    int updateIndex_ = -1;
    int fixedIndex_ = -1;
    int lateIndex_ = -1;
    int routineCount_ = 0;
};

} // namespace engine
