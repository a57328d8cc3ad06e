/*
 * Bends the chosen limb so that its end reaches the grip, then blends the end bone's rotation
 * towards the grip's by the same weight.
 */
#include "engine/ik/second_hand_on_gun.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

namespace engine {

void SecondHandOnGun::modifyPose(Animator& a, float) {
    Transform* g = grip.get();
    const float w = clamp01(weight);
    if (!g || w <= 0.0f)
        return;
    const LimbBones bones = limbBones(a, hand);
    if (!bones)
        return;
    const bool isLeg = hand == IKLimb::LeftFoot || hand == IKLimb::RightFoot;
    solveTwoBone(bones, g->position(), w, isLeg, a.transform().rotation());
    // This follows the solve, because turning the bones above would carry the end bone round with
    // them.
    bones.end->setRotation(slerp(bones.end->rotation(), g->rotation(), w));
}

KARVOSSA_REFLECT(SecondHandOnGun) {
    reflect::Class<SecondHandOnGun>("SecondHandOnGun")
        .base<AnimatorPoseModifier>()
        .field("hand", &SecondHandOnGun::hand)
        .field("grip", &SecondHandOnGun::grip)
        .field("weight", &SecondHandOnGun::weight);
}

} // namespace engine
