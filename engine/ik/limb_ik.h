// Limb IK: one arm or leg reaching for a target by position and rotation weights; the bend
// modifier turns the elbow or knee towards a bend goal by its weight.
#pragma once

#include "engine/ik/ik_solver.h"

namespace engine {

class LimbIK : public AnimatorPoseModifier {
public:
    IKLimb limb = IKLimb::RightHand;
    Ref<Transform> target;
    float positionWeight = 0;
    float rotationWeight = 0;
    float bendModifierWeight = 0;
    Ref<Transform> bendGoal;

    int poseOrder() const override { return 20; }
    void modifyPose(Animator& animator, float deltaTime) override;
};

} // namespace engine
