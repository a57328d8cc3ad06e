// Full-body IK as the game uses it: hand effectors, each with a target and position and
// rotation weights, pulling the hands (and bending the arms) onto what the character holds.
#pragma once

#include "engine/ik/ik_solver.h"

namespace engine {

struct IKEffector {
    Ref<Transform> target;
    float positionWeight = 0;
    float rotationWeight = 0;
};

class FullBodyIK : public AnimatorPoseModifier {
public:
    float weight = 1; // of the whole solver
    IKEffector leftHand;
    IKEffector rightHand;

    int poseOrder() const override { return 10; }
    void modifyPose(Animator& animator, float deltaTime) override;
};

} // namespace engine
