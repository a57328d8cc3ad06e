/*
 * Looks up limb bones and bends them by rotation alone, so bone lengths stay fixed. solveTwoBone
 * first sets the two joint angles for the wanted reach and then swings the limb onto the target.
 * turnBendTowards can follow it to choose where the middle joint points without moving the end.
 */
#include "engine/ik/ik_solver.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kEpsilon = 1e-5f;

float angleBetween(Vec3 a, Vec3 b) {
    // Takes unit vectors and returns degrees. Rounding can push the dot product just past 1, where
    // acos would give NaN, hence the clamp.
    return std::acos(clamp(glm::dot(a, b), -1.0f, 1.0f)) * kRad2Deg;
}

} // namespace

// Callers must test the result before use: it converts to false unless all three bones are there.
LimbBones limbBones(Animator& a, IKLimb limb) {
    switch (limb) {
    case IKLimb::LeftHand:
        return {a.boneTransform(HumanBodyBone::LeftUpperArm), a.boneTransform(HumanBodyBone::LeftLowerArm),
                a.boneTransform(HumanBodyBone::LeftHand)};
    case IKLimb::RightHand:
        return {a.boneTransform(HumanBodyBone::RightUpperArm), a.boneTransform(HumanBodyBone::RightLowerArm),
                a.boneTransform(HumanBodyBone::RightHand)};
    case IKLimb::LeftFoot:
        return {a.boneTransform(HumanBodyBone::LeftUpperLeg), a.boneTransform(HumanBodyBone::LeftLowerLeg),
                a.boneTransform(HumanBodyBone::LeftFoot)};
    case IKLimb::RightFoot:
        return {a.boneTransform(HumanBodyBone::RightUpperLeg), a.boneTransform(HumanBodyBone::RightLowerLeg),
                a.boneTransform(HumanBodyBone::RightFoot)};
    }
    return {};
}

void rotateBy(Transform& t, const Quat& delta, float weight) {
    if (weight <= 0.0f)
        return;
    // Blending from the identity takes a share of the turn: weight 0.25 of a 40 degree delta turns
    // 10 degrees. Weights above 1 count as 1.
    const Quat partial = weight >= 1.0f ? delta : slerp(kIdentity, delta, weight);
    t.setRotation(partial * t.rotation());
}

void solveTwoBone(const LimbBones& limb, Vec3 goal, float weight, bool isLeg, const Quat& characterRotation) {
    if (!limb || weight <= 0.0f)
        return;
    const Vec3 a = limb.upper->position();
    const Vec3 b = limb.lower->position();
    const Vec3 c = limb.end->position();
    // Weight moves the target along the line from the end's current place, so 0.5 aims halfway to
    // the goal.
    const Vec3 target = c + (goal - c) * clamp01(weight);
    const float lab = glm::length(b - a);
    const float lcb = glm::length(c - b);
    if (lab < kEpsilon || lcb < kEpsilon)
        return;
    // The reach stays above zero, as it is a divisor below, and just short of the full length, so
    // the limb never locks straight. Two bones of 0.3 with a target 1 away reach 0.5999.
    const float lat = clamp(glm::length(target - a), kEpsilon, lab + lcb - 1e-4f);

    // The bend axis: the plane the limb bends in now, or, for a straight limb, the way a
    // knee bends forward and an elbow backward.
    Vec3 axis = glm::cross(c - a, b - a);
    if (glm::length(axis) < 1e-6f)
        axis = characterRotation * (isLeg ? vec3::left : vec3::right);
    axis = glm::normalize(axis);

    const Vec3 ac = normalizeSafe(c - a);
    const Vec3 ab = normalizeSafe(b - a);
    const Vec3 ba = -ab;
    const Vec3 bc = normalizeSafe(c - b);
    const float acAb0 = angleBetween(ac, ab);
    const float baBc0 = angleBetween(ba, bc);
    // Law of cosines for the angles at the root and the middle joint. With both bones and the
    // reach 1 long, each is 60 degrees; a straight limb starts at 0 and 180, so the upper bone
    // turns by 60 and the lower by -120.
    const float acAb1 =
        std::acos(clamp((lcb * lcb - lab * lab - lat * lat) / (-2.0f * lab * lat), -1.0f, 1.0f)) * kRad2Deg;
    const float baBc1 =
        std::acos(clamp((lat * lat - lab * lab - lcb * lcb) / (-2.0f * lab * lcb), -1.0f, 1.0f)) * kRad2Deg;

    limb.upper->setRotation(angleAxis(acAb1 - acAb0, axis) * limb.upper->rotation());
    // The lower bone's rotation is read after the upper bone has turned, so its own turn adds to
    // the one it inherits.
    limb.lower->setRotation(angleAxis(baBc1 - baBc0, axis) * limb.lower->rotation());

    // Swing the whole limb so that its end lies on the line to the target.
    const Vec3 c1 = limb.end->position();
    const Vec3 from = normalizeSafe(c1 - a);
    const Vec3 to = normalizeSafe(target - a);
    if (from != Vec3(0.0f) && to != Vec3(0.0f))
        limb.upper->setRotation(fromToRotation(from, to) * limb.upper->rotation());
}

void turnBendTowards(const LimbBones& limb, Vec3 bendGoal, float weight) {
    if (!limb || weight <= 0.0f)
        return;
    const Vec3 a = limb.upper->position();
    // Turning about the line from root to end leaves the end in place.
    const Vec3 axis = normalizeSafe(limb.end->position() - a);
    if (axis == Vec3(0.0f))
        return;
    // Dropping the part along the axis leaves the sideways directions to compare. Either is near
    // zero when the limb is straight or the bend goal lies on the line, and then no turn is
    // defined.
    const Vec3 mid = projectOnPlane(limb.lower->position() - a, axis);
    const Vec3 want = projectOnPlane(bendGoal - a, axis);
    if (glm::length(mid) < kEpsilon || glm::length(want) < kEpsilon)
        return;
    const float turn = signedAngle(mid, want, axis) * clamp01(weight);
    limb.upper->setRotation(angleAxis(turn, axis) * limb.upper->rotation());
}

KARVOSSA_REFLECT(IKLimb) {
    // The numbers must follow the order of IKLimb's enumerators.
    reflect::Enum<IKLimb>("IKLimb", {{"LeftHand", 0}, {"RightHand", 1}, {"LeftFoot", 2}, {"RightFoot", 3}});
}

} // namespace engine
