// Hand poser: while enabled and given a pose root, the objects under the poser's own object
// (fingers, a held grip) take the local rotations of the same-named objects under the pose
// root, blended by weight.
#pragma once

#include "engine/ik/ik_solver.h"

#include <utility>
#include <vector>

namespace engine {

class HandPoser : public AnimatorPoseModifier {
public:
    Ref<Transform> poseRoot;
    float weight = 1;

    int poseOrder() const override { return 60; }
    void modifyPose(Animator& animator, float deltaTime) override;

private:
    void match(Transform& own, Transform& pose);
    Ref<Transform> matchedRoot_;
    std::vector<std::pair<Ref<Transform>, Ref<Transform>>> pairs_;
};

} // namespace engine
