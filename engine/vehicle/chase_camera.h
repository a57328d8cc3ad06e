// The camera behind a vehicle: it sits `distance` behind and `height` above the target, turns
// after the target's heading with a little lag, and looks a little ahead of where the target
// is going, so that the road in front is in view at speed. It places its own object, which
// carries the VirtualCamera the brain blends to (give that camera no follow or look-at target);
// a wall between the target and the camera pulls the camera in front of the wall.
//
// It moves on physics steps when the brain does (`onPhysicsStep`), else once per frame in
// lateUpdate; snap() places it at once (a cut to the car).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

#include <cstdint>

namespace engine {

class ChaseCamera final : public Behaviour {
public:
    Ref<Transform> target;
    float distance = 6.5f;
    float height = 2.3f;
    float lookHeight = 1.0f;   // above the target's origin
    float lookAhead = 0.35f;   // seconds of the target's velocity added to the look point
    float maxLookAhead = 7.0f; // metres
    float positionLag = 0.12f; // smoothing times, seconds
    float headingLag = 0.3f;
    int obstacleMask = 1025; // layers that pull the camera in: Default and Ground
    bool onPhysicsStep = true;

    void setTarget(Transform* t) {
        target = t;
        snap();
    }
    void snap();

    void onEnable() override;
    void fixedUpdate() override;
    void lateUpdate() override;

private:
    void follow(float dt, bool immediate);

    struct Runtime {
        bool placed = false;
        float heading = 0.0f; // degrees of yaw
        Vec3 position{0.0f};
        Vec3 lastTarget{0.0f};
        Vec3 velocity{0.0f};
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
