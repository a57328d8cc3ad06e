// Foot grounding: keeps the feet on uneven ground. Each foot is moved up or down by the
// ground's height under it relative to the character's root (at most maxStep), the hips
// sink by the lower of the two so the legs can reach, and the legs bend to the new foot
// positions; all of it scaled by weight. On flat ground at the root's height it changes
// nothing. The ground comes from groundHeight (set in code, e.g. to a physics ray); without
// it the ground is taken to be flat at the root.
#pragma once

#include "engine/ik/ik_solver.h"

#include <functional>
#include <optional>

namespace engine {

class GrounderIK : public AnimatorPoseModifier {
public:
    float weight = 1;
    float maxStep = 0.5f;
    // Height of the ground below a world point, or none where there is no ground.
    std::function<std::optional<float>(Vec3)> groundHeight;

    int poseOrder() const override { return 0; }
    void modifyPose(Animator& animator, float deltaTime) override;
};

} // namespace engine
