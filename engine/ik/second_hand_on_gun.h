// Second hand on the gun: after aiming and recoil have moved the gun, the other hand is
// pulled onto the gun's grip point (position and rotation), by weight, while enabled.
#pragma once

#include "engine/ik/ik_solver.h"

namespace engine {

class SecondHandOnGun : public AnimatorPoseModifier {
public:
    IKLimb hand = IKLimb::LeftHand;
    Ref<Transform> grip;
    float weight = 1;

    int poseOrder() const override { return 50; }
    void modifyPose(Animator& animator, float deltaTime) override;
};

} // namespace engine
