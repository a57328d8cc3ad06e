// StateIK: switches a character's hand IK targets and finger poses on and off for an action,
// optionally pulling a held object onto the hand through its TransformPositionLerp.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class FullBodyIK;
class HandPoser;
class Transform;
} // namespace engine

namespace game {

class TransformPositionLerp;

class StateIK : public engine::Behaviour {
public:
    // When false, the IK follows this component's own enabling and disabling.
    bool Manual = true;
    bool IsPlayer = false; // Body comes from the player when empty
    engine::Ref<engine::FullBodyIK> Body;
    bool EffectPostion = true;
    bool EffectRotation = false;
    engine::Ref<engine::Transform> RightHand;
    engine::Ref<engine::Transform> LeftHand;
    engine::Ref<engine::HandPoser> RightHandPoser;
    engine::Ref<engine::HandPoser> LeftHandPoser;
    engine::Ref<engine::Transform> RightHandPoseTransfrom;
    engine::Ref<engine::Transform> LeftHandPoseTransForm;
    engine::Ref<TransformPositionLerp> m_lerp;
    // The object's home pose (local to its parent), taken when the component is created.
    engine::Vec3 DefaultPos{0.0f};
    engine::Quat DefaultRot{1, 0, 0, 0};

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    void SetIk(bool status);
    // Switches the IK off and returns the object to its home pose.
    void Reset();
};

} // namespace game
