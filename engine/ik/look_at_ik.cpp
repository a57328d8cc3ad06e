/*
 * Finds one gaze direction, holds it inside the allowed cone, then turns the spine, chest and head
 * towards it in that order. Each step measures afresh from where the head faces, so the head,
 * coming last, makes up what the others left.
 */
#include "engine/ik/look_at_ik.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

namespace engine {

void LookAtIK::modifyPose(Animator& a, float) {
    const float w = clamp01(weight);
    Transform* head = a.boneTransform(HumanBodyBone::Head);
    if (w <= 0.0f || !head)
        return;
    const Vec3 goal = target ? target->position() : position;
    Vec3 dir = normalizeSafe(goal - head->position());
    if (dir == Vec3(0.0f))
        return;
    const Vec3 forward = a.transform().forward();
    // At clampWeight 0 the limit is 180 degrees, at 0.5 it is 90, and at 1 it is 0, which holds
    // the gaze to straight ahead.
    const float maxAngle = 180.0f * (1.0f - clamp01(clampWeight));
    const float off = angle(forward, dir);
    if (off > maxAngle) {
        // Turned as far as the cone allows, the same way round (to the right when straight behind).
        Vec3 axis = glm::cross(forward, dir);
        // Opposite directions have a cross product near zero, which cannot be normalised, so up
        // serves as the axis.
        axis = glm::length(axis) < 1e-4f ? vec3::up : glm::normalize(axis);
        dir = angleAxis(maxAngle, axis) * forward;
    }

    struct Share {
        HumanBodyBone bone;
        float weight;
    };
    // With the default weights the spine gets 0.12, the chest 0.18 and the head 1.
    const Share shares[] = {{HumanBodyBone::Spine, bodyWeight * 0.4f},
                            {HumanBodyBone::Chest, bodyWeight * 0.6f},
                            {HumanBodyBone::Head, headWeight}};
    for (const Share& s : shares) {
        Transform* bone = a.boneTransform(s.bone);
        const float sw = clamp01(s.weight) * w;
        if (!bone || sw <= 0.0f)
            continue;
        rotateBy(*bone, fromToRotation(head->forward(), dir), sw);
    }
}

KARVOSSA_REFLECT(LookAtIK) {
    reflect::Class<LookAtIK>("LookAtIK")
        .base<AnimatorPoseModifier>()
        .field("weight", &LookAtIK::weight)
        .field("target", &LookAtIK::target)
        .field("position", &LookAtIK::position)
        .field("bodyWeight", &LookAtIK::bodyWeight)
        .field("headWeight", &LookAtIK::headWeight)
        .field("clampWeight", &LookAtIK::clampWeight);
}

} // namespace engine
