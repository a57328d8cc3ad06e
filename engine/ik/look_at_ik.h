// Look-at IK: turns the head, and a little of the spine and chest, towards a target (or a
// world position when no target is set), by weight. The turn is limited to a cone around
// the character's forward direction that narrows as clampWeight grows.
#pragma once

#include "engine/ik/ik_solver.h"

namespace engine {

class LookAtIK : public AnimatorPoseModifier {
public:
    float weight = 0;
    Ref<Transform> target;
    Vec3 position{0.0f};
    float bodyWeight = 0.3f;
    float headWeight = 1;
    float clampWeight = 0.5f;

    int poseOrder() const override { return 40; }
    void modifyPose(Animator& animator, float deltaTime) override;
};

} // namespace engine
