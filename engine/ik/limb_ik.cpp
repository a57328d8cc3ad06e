/*
 * Bends one limb in up to three steps: reach for the target, turn the middle joint towards the
 * bend goal, then rotate the end. Each step works on the pose the one before it left. The limb
 * must have all three bones.
 */
#include "engine/ik/limb_ik.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

namespace engine {

void LimbIK::modifyPose(Animator& a, float) {
    const LimbBones bones = limbBones(a, limb);
    if (!bones)
        return;
    const bool isLeg = limb == IKLimb::LeftFoot || limb == IKLimb::RightFoot;
    Transform* t = target.get();
    const float pw = clamp01(positionWeight);
    const float rw = clamp01(rotationWeight);
    if (t && pw > 0.0f)
        solveTwoBone(bones, t->position(), pw, isLeg, a.transform().rotation());
    // Needs no target, so a bend goal alone can steer the elbow or knee.
    if (Transform* bend = bendGoal.get())
        turnBendTowards(bones, bend->position(), bendModifierWeight);
    // Done last, as both earlier steps turn the end along with the limb.
    if (t && rw > 0.0f)
        bones.end->setRotation(slerp(bones.end->rotation(), t->rotation(), rw));
}

KARVOSSA_REFLECT(LimbIK) {
    reflect::Class<LimbIK>("LimbIK")
        .base<AnimatorPoseModifier>()
        .field("limb", &LimbIK::limb)
        .field("target", &LimbIK::target)
        .field("positionWeight", &LimbIK::positionWeight)
        .field("rotationWeight", &LimbIK::rotationWeight)
        .field("bendModifierWeight", &LimbIK::bendModifierWeight)
        .field("bendGoal", &LimbIK::bendGoal);
}

} // namespace engine
