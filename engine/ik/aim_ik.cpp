/*
 * Swings the aiming axis onto the goal by turning the spine part of the way and the chest the
 * rest, twice over. Both turns go through rotateBy, scaled by the clamped weight. A zero weight or
 * zero axis leaves the pose alone.
 */
#include "engine/ik/aim_ik.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

namespace engine {

void AimIK::modifyPose(Animator& a, float) {
    const float w = clamp01(weight);
    Transform* aim = aimTransform ? aimTransform.get() : &transform();
    const Vec3 localAxis = normalizeSafe(axis);
    if (w <= 0.0f || localAxis == Vec3(0.0f))
        return;
    const Vec3 goal = target ? target->position() : position;
    Transform* spine = a.boneTransform(HumanBodyBone::Spine);
    Transform* chest = a.boneTransform(HumanBodyBone::Chest);
    // The barrel sits off the spine's axis, so one pass leaves a small error; two passes
    // close most of it.
    for (int pass = 0; pass < 2; ++pass) {
        const struct {
            Transform* bone;
            float share;
        } shares[] = {{spine, 0.3f}, {chest, 1.0f}};
        for (const auto& s : shares) {
            if (!s.bone)
                continue;
            // Measured afresh for each bone, since the turn before it has moved the aim. At weight
            // 1, a 40 degree error gives the spine 12 degrees and leaves the chest about 28.
            const Vec3 have = aim->rotation() * localAxis;
            const Vec3 want = normalizeSafe(goal - aim->position());
            // The goal lies on the aiming transform itself, so there is no direction to turn to.
            if (want == Vec3(0.0f))
                return;
            rotateBy(*s.bone, fromToRotation(have, want), s.share * w);
        }
    }
}

KARVOSSA_REFLECT(AimIK) {
    reflect::Class<AimIK>("AimIK")
        .base<AnimatorPoseModifier>()
        .field("weight", &AimIK::weight)
        .field("target", &AimIK::target)
        .field("position", &AimIK::position)
        .field("aimTransform", &AimIK::aimTransform)
        .field("axis", &AimIK::axis);
}

} // namespace engine
