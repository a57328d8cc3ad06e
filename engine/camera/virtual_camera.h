// Virtual cameras: placements of the view that the camera brain chooses between by priority.
// A virtual camera follows a target at an offset, looks at another, and carries the field of
// view the real camera takes while it is live. It is a candidate while it is enabled on an
// active object; of the candidates the highest priority wins, and between equal priorities
// the one switched on last.
#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

#include <cstdint>

namespace engine {

// The pose and lens the brain hands to the real camera.
struct CameraState {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60.0f;

    static CameraState lerp(const CameraState& from, const CameraState& to, float weight);
};

// The frame in which the follow offset is given.
enum class CameraBindingMode {
    WorldSpace,              // world axes
    LockToTarget,            // the target's full rotation
    LockToTargetWithWorldUp, // the target's heading only (turning about world up)
};

class VirtualCamera : public Behaviour {
public:
    int priority = 10;
    Ref<Transform> follow;
    Ref<Transform> lookAt;
    Vec3 followOffset{0.0f, 0.0f, -10.0f};
    CameraBindingMode bindingMode = CameraBindingMode::LockToTargetWithWorldUp;
    float fieldOfView = 60.0f; // vertical, degrees

    int getPriority() const { return priority; }
    void setPriority(int value) { priority = value; }
    void setFollow(Transform* target) { follow = target; }
    void setLookAt(Transform* target) { lookAt = target; }
    void setFieldOfView(float degrees) { fieldOfView = degrees; }

    // The pose for the current positions of the targets; without a follow target the camera's
    // own position, without a look-at target the target's rotation (per binding) or its own.
    CameraState computeState() const;
    // computeState(), also written to this camera's transform so it shows where it looks from.
    CameraState updateState();

    // Order in which candidates were switched on (larger is later).
    std::uint64_t activationStamp() const { return rt_.stamp; }

    void onEnable() override;
    void onDisable() override;

private:
    struct Runtime {
        std::uint64_t stamp = 0;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
    friend class CameraSystem;
};

} // namespace engine
