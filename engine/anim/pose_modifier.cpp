/*
 * Registers a pose modifier with an animator on enable and removes it on disable. The animator
 * actually used is kept in attached_, so removal reaches that one even if the animator field has
 * changed since.
 */
#include "engine/anim/pose_modifier.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"

namespace engine {

void AnimatorPoseModifier::attachIfLoose() {
    // Skipping a modifier that is already attached keeps it from being added twice.
    if (isActiveAndEnabled() && !attached_)
        onEnable();
}

void AnimatorPoseModifier::onEnable() {
    Animator* target = animator.get();
    if (!target)
        target = gameObject().getComponentInParent<Animator>(true);
    attached_ = target;
    if (target)
        target->addPoseModifier(*this);
}

void AnimatorPoseModifier::onDisable() {
    if (Animator* a = attached_.get())
        a->removePoseModifier(*this);
    attached_ = nullptr;
}

KARVOSSA_REFLECT(AnimatorPoseModifier) {
    reflect::Class<AnimatorPoseModifier>("AnimatorPoseModifier")
        .base<Behaviour>()
        .field("animator", &AnimatorPoseModifier::animator);
}

} // namespace engine
