/*
 * Pulls the left and then the right hand to its effector's target: solveTwoBone bends the arm,
 * then a slerp turns the hand. A hand with no target, no weight or an incomplete set of bones
 * keeps its animated pose.
 */
#include "engine/ik/full_body_ik.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

namespace engine {

namespace {

void solveHand(Animator& a, const IKEffector& e, IKLimb limb, float weight) {
    Transform* target = e.target.get();
    if (!target)
        return;
    // The solver's weight scales the effector's own: 0.5 under a solver weight of 0.5 moves the
    // hand a quarter of the way.
    const float pw = clamp01(e.positionWeight) * weight;
    const float rw = clamp01(e.rotationWeight) * weight;
    if (pw <= 0.0f && rw <= 0.0f)
        return;
    const LimbBones bones = limbBones(a, limb);
    if (!bones)
        return;
    solveTwoBone(bones, target->position(), pw, false, a.transform().rotation());
    // Comes after the solve, because bending the arm also turns the hand.
    if (rw > 0.0f)
        bones.end->setRotation(slerp(bones.end->rotation(), target->rotation(), rw));
}

} // namespace

void FullBodyIK::modifyPose(Animator& a, float) {
    const float w = clamp01(weight);
    if (w <= 0.0f)
        return;
    solveHand(a, leftHand, IKLimb::LeftHand, w);
    solveHand(a, rightHand, IKLimb::RightHand, w);
}

KARVOSSA_REFLECT(FullBodyIK) {
    reflect::Record<IKEffector>("IKEffector")
        .field("target", &IKEffector::target)
        .field("positionWeight", &IKEffector::positionWeight)
        .field("rotationWeight", &IKEffector::rotationWeight);
    reflect::Class<FullBodyIK>("FullBodyIK")
        .base<AnimatorPoseModifier>()
        .field("weight", &FullBodyIK::weight)
        .field("leftHand", &FullBodyIK::leftHand)
        .field("rightHand", &FullBodyIK::rightHand);
}

} // namespace engine
