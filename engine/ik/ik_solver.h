// Shared pieces of the IK kit: the limbs the solvers bend, an analytic two-bone solve
// (upper limb, lower limb, end) and a partial world-space rotation. Every IK component is
// a pose modifier of the anim module: it runs right after its animator has posed the
// skeleton, so what it bends is undone by the next frame's pose and never accumulates.
// Depends on engine/anim for the animator and its bones.
#pragma once

#include "engine/anim/animator.h"
#include "engine/anim/pose_modifier.h"
#include "engine/math/math.h"

namespace engine {

class Transform;

enum class IKLimb { LeftHand, RightHand, LeftFoot, RightFoot };

struct LimbBones {
    Transform* upper = nullptr;
    Transform* lower = nullptr;
    Transform* end = nullptr;
    explicit operator bool() const { return upper && lower && end; }
};

LimbBones limbBones(Animator& animator, IKLimb limb);

// Bends the limb so that its end moves towards goal by weight (0..1), as far as the limb
// reaches. The bend keeps its plane; a straight limb bends the way a knee or elbow does
// for the character facing along characterForward.
void solveTwoBone(const LimbBones& limb, Vec3 goal, float weight, bool isLeg, const Quat& characterRotation);
// Turns the limb about the line from its root to its end so that the middle joint points
// towards bendGoal, by weight; the end stays where it is.
void turnBendTowards(const LimbBones& limb, Vec3 bendGoal, float weight);
// Rotates t (in world space, about its own position) by a share of delta.
void rotateBy(Transform& t, const Quat& delta, float weight);

} // namespace engine
