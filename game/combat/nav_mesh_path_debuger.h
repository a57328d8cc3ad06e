// NavMeshPathDebuger: draws an agent's movement into the debug overlay (F3): its velocity
// (green), its desired velocity (red) and its path (cyan, a small sphere at every corner),
// each behind its switch. It draws only while the overlay is shown.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class NavMeshAgent;
}

namespace game {

class NavMeshPathDebuger : public engine::Behaviour {
public:
    bool Velocity = false;
    bool desiredVelocity = false;
    bool Path = false;
    engine::Vec3 pathOffset{0.0f};           // authored; nothing reads it
    engine::Ref<engine::NavMeshAgent> Agent; // found at creation

    void awake() override;
    void lateUpdate() override;

    // Draws this frame's lines (what lateUpdate does while the overlay is shown).
    void draw();
};

} // namespace game
