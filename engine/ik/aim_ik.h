// Aim IK: turns the spine and chest so that an aiming transform (a gun's barrel; the
// component's own object by default) points its axis at a target, or at a world position
// when no target is set, by weight.
#pragma once

#include "engine/ik/ik_solver.h"

namespace engine {

class AimIK : public AnimatorPoseModifier {
public:
    float weight = 0;
    Ref<Transform> target;
    Vec3 position{0.0f};
    Ref<Transform> aimTransform;
    Vec3 axis{0.0f, 0.0f, 1.0f}; // in the aiming transform's own frame

    int poseOrder() const override { return 30; }
    void modifyPose(Animator& animator, float deltaTime) override;
};

} // namespace engine
