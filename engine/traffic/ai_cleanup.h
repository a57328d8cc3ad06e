// AICleanup: the per-AI clean-up component of the traffic kit. It sits on the root object of
// every AI the kit puts in the city (a traffic car, a motorbike with its rider, a pedestrian) and
// records that root; the spawner adds it to each copy it makes, and an AI placed by hand in a
// scene may carry one too.
//
// The live counters are the number of registered clean-up components of each kind, nothing
// else: one registers when it wakes and unregisters, once, when the root it records is
// destroyed, whoever destroyed it (the spawner's far removal, a kill, a scene unload) — or when
// the component itself is destroyed. So a kill never lowers a counter by hand: it removes the
// root (removeAI) and the counter falls by one when that removal is carried out.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;
class TrafficSystem;

enum class TrafficKind { Vehicle = 0, Pedestrian = 1 };

class AICleanup final : public Behaviour {
public:
    TrafficKind kind = TrafficKind::Vehicle;
    Ref<GameObject> root; // the AI's root object; its own object when not set

    AICleanup() = default;
    explicit AICleanup(TrafficKind k) : kind(k) {}
    AICleanup& operator=(const AICleanup& other);

    // The recorded root, or null once it has gone.
    GameObject* aiRoot() const { return root.get(); }
    bool isRegistered() const { return registered_; }
    // Removes the AI: the recorded root is destroyed after `delay` seconds of game time (this
    // component's own object when no root is recorded any more). Asking twice does no harm.
    void removeAI(float delay = 0.0f);
    void RemoveAI() { removeAI(0.0f); } // for authored events

    void awake() override;
    void onDestroy() override;

private:
    friend class TrafficSystem;
    bool registered_ = false;
    bool rootSet_ = false; // a root was recorded (so its loss means the AI is gone)
};

} // namespace engine
