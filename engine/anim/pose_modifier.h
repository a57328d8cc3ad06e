// Pose modifiers: components that bend an animator's skeleton after it has been posed in a
// frame (the IK kit). While enabled, a modifier attaches to its animator (the one named in
// its field, else the nearest on its object or its parents) and is run in poseOrder() order
// after root motion and the animator's IK callbacks, before the frame's clip events.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class Animator;

class AnimatorPoseModifier : public Behaviour {
public:
    Ref<Animator> animator; // authored, optional

    virtual int poseOrder() const { return 0; }
    virtual void modifyPose(Animator& animator, float deltaTime) = 0;

    // The animator it is attached to while enabled (null otherwise).
    Animator* attachedAnimator() const { return attached_.get(); }
    // Looks for its animator again when enabled but not attached (the animator came later).
    void attachIfLoose();

    void onEnable() override;
    void onDisable() override;

private:
    Ref<Animator> attached_;
};

} // namespace engine
