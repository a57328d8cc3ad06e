// AICharacterControl: a pedestrian of the city. It wanders the navigation mesh from one random
// target to the next, and a fast vehicle that strikes it turns it into a ragdoll.
//
//   - The agent plans the way and moves the pedestrian's position; it does not turn it. The
//     shared motor (Qv.CharacterController) walks and turns it, moved each frame at half the
//     agent's desired velocity while the agent still has ground to cover.
//   - A pedestrian standing (desired velocity under 0.1) picks a new target: a random point in
//     the mesh's bounding box, taken to the nearest mesh point on the agent's own areas (the
//     walking areas) within a hundredth of the box's diagonal. When no mesh point is that near,
//     the target is where the pedestrian stands, and it tries again on its next frame: it is
//     never sent to the world's origin.
//   - A strike: a collision with a shape tagged "Vehicle" whose body came at it strictly faster
//     than 10 m/s (its velocity in the step before they met). The pedestrian's own body turns
//     kinematic and its capsule a trigger, its animator, agent and motor stop, the ragdoll under
//     `playerRoot` takes over (DisableRagdoll(true)) and is thrown off the car's way, one of
//     `deathSoundClips` plays and the pedestrian is removed 10 s later (the traffic counters
//     fall then, with its clean-up).
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"

#include <limits>
#include <vector>

namespace engine {
class NavMeshAgent;
class Transform;
} // namespace engine

namespace Qv {
class CharacterController;
}

namespace game {

class AICharacterControl : public engine::Behaviour {
public:
    static constexpr float kStrikeSpeed = 10.0f;    // m/s a vehicle must beat to strike
    static constexpr float kRemoveDelay = 10.0f;    // seconds a struck pedestrian lies there

    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<Qv::CharacterController> character;
    engine::Ref<engine::Transform> playerRoot;
    std::vector<engine::AssetRef<engine::AudioClip>> deathSoundClips;
    engine::Vec3 minBoundsPoint{0.0f};
    engine::Vec3 maxBoundsPoint{0.0f};
    float boundsSize = -std::numeric_limits<float>::infinity();
    bool findTarget = false;

    virtual void MuckAbout();
    engine::Vec3 GetRandomTargetPoint();
    // True switches the ragdoll on (the bodies under playerRoot dynamic, their shapes on);
    // false switches it off again.
    void DisableRagdoll(bool active);
    // Whether this collision is a strike (the rule above).
    bool IsStrike(const engine::Collision& collision) const;
    bool isStruck() const { return struck_; }

    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    void Struck(engine::Vec3 came);

    engine::Vec3 stepVelocity_{0.0f}; // own body's velocity as the physics step began
    bool struck_ = false;
};

} // namespace game
