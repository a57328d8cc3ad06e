// Recoil: a shot kicks the gun arm up (the forearm turns about the character's right axis
// by angle degrees per unit of magnitude), peaking quickly and settling over duration
// seconds of animation time. A new shot restarts the kick from its own magnitude.
#pragma once

#include "engine/ik/ik_solver.h"

namespace engine {

class Recoil : public AnimatorPoseModifier {
public:
    IKLimb hand = IKLimb::RightHand;
    float duration = 0.25f;
    float angle = 30;
    float weight = 1;

    void fire(float magnitude);
    bool recoiling() const { return elapsed_ < duration && magnitude_ > 0.0f; }
    // The kick's present angle in degrees (0 when at rest).
    float currentAngle() const;

    int poseOrder() const override { return 45; }
    void modifyPose(Animator& animator, float deltaTime) override;

private:
    float magnitude_ = 0;
    float elapsed_ = 0;
};

} // namespace engine
