// TransformPositionLerp: eases an object (a held prop, typically) onto a bone of a character
// and then keeps it there, with a follow speed that ramps up over the first second. Ticked
// from the game manager's frame list while enabled.
#pragma once

#include "engine/anim/humanoid.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "game/framework/update_optimizer.h"

namespace engine {
class Animator;
class Transform;
} // namespace engine

namespace game {

class TransformPositionLerp : public engine::Behaviour, public IUpdateOptimizer {
public:
    bool IsPlayer = false;  // the character is the player when none is set
    bool MakeChild = false; // re-parent the object to the character while following
    engine::Ref<engine::Animator> m_Animator;
    engine::HumanBodyBone BoneToFollow = engine::HumanBodyBone::Hips;
    engine::Vec3 PositionOffset{0.0f}; // from the bone, in the object's own rotation
    engine::Vec3 RotationOffset{0.0f}; // Euler degrees, after the character's rotation
    bool LerpPosition = false;
    float PositionLerpTimer = 0.0f;
    engine::Ref<engine::Transform> currentParent;
    float speed = 0.0f;

    void onEnable() override;
    void onDisable() override;

    void StartLerp(bool value);

    void AddUpdate() override;
    void RemoveUpdate() override;
    void TickUpdate() override;
};

} // namespace game
