/*
 * Pairs the objects below the poser with same-named ones below the pose root, then blends local
 * rotations across the pairs on each call. The pairs are kept until a different pose root is set,
 * which saves repeating the name search.
 */
#include "engine/ik/hand_poser.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"

namespace engine {

// Walks both trees together, so names must agree at each level; an unmatched child ends its
// branch. Among siblings of the same name in the pose, the first wins.
void HandPoser::match(Transform& own, Transform& pose) {
    for (int i = 0; i < own.childCount(); ++i) {
        Transform* child = own.child(i);
        for (int j = 0; j < pose.childCount(); ++j) {
            Transform* other = pose.child(j);
            if (other->gameObject().name == child->gameObject().name) {
                pairs_.emplace_back(child, other);
                match(*child, *other);
                break;
            }
        }
    }
}

void HandPoser::modifyPose(Animator&, float) {
    Transform* root = poseRoot.get();
    const float w = clamp01(weight);
    if (!root || w <= 0.0f)
        return;
    if (matchedRoot_.get() != root) {
        pairs_.clear();
        match(transform(), *root);
        matchedRoot_ = root;
    }
    for (const auto& [own, pose] : pairs_) {
        Transform* o = own.get();
        Transform* p = pose.get();
        // Only rotation is copied, so the poser's objects keep their own offsets.
        if (o && p)
            o->setLocalRotation(slerp(o->localRotation(), p->localRotation(), w));
    }
}

KARVOSSA_REFLECT(HandPoser) {
    reflect::Class<HandPoser>("HandPoser")
        .base<AnimatorPoseModifier>()
        .field("poseRoot", &HandPoser::poseRoot)
        .field("weight", &HandPoser::weight);
}

} // namespace engine
