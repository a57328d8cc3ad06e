/*
 * Measures both feet as animated, turns the ground under each into a height offset, lowers the
 * hips and then bends the legs to the offset positions. If either leg or the hips are missing,
 * nothing moves.
 */
#include "engine/ik/grounder_ik.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

#include <algorithm>

namespace engine {

void GrounderIK::modifyPose(Animator& a, float) {
    const float w = clamp01(weight);
    if (w <= 0.0f || !groundHeight)
        return;
    Transform* hips = a.boneTransform(HumanBodyBone::Hips);
    const LimbBones legs[2] = {limbBones(a, IKLimb::LeftFoot), limbBones(a, IKLimb::RightFoot)};
    if (!hips || !legs[0] || !legs[1])
        return;
    const float rootY = a.transform().position().y;
    const float step = std::max(0.0f, maxStep);
    float offset[2] = {0, 0};
    Vec3 feet[2];
    for (int i = 0; i < 2; ++i) {
        // Stored before the hips move, because lowering them carries the feet along.
        feet[i] = legs[i].end->position();
        // Ground 0.8 above the root with maxStep 0.5 and weight 0.5 gives an offset of 0.25.
        if (const auto g = groundHeight(feet[i]))
            offset[i] = clamp(*g - rootY, -step, step) * w;
    }
    if (offset[0] == 0.0f && offset[1] == 0.0f)
        return;
    // The 0 keeps the hips from rising: offsets 0.2 and -0.3 lower them by 0.3.
    const float pelvis = std::min({offset[0], offset[1], 0.0f});
    if (pelvis < 0.0f)
        hips->setPosition(hips->position() + Vec3(0.0f, pelvis, 0.0f));
    for (int i = 0; i < 2; ++i)
        solveTwoBone(legs[i], feet[i] + Vec3(0.0f, offset[i], 0.0f), 1.0f, true, a.transform().rotation());
}

KARVOSSA_REFLECT(GrounderIK) {
    reflect::Class<GrounderIK>("GrounderIK")
        .base<AnimatorPoseModifier>()
        .field("weight", &GrounderIK::weight)
        .field("maxStep", &GrounderIK::maxStep);
}

} // namespace engine
