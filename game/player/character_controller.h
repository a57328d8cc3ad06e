// Qv.CharacterController: the third-person motor of the Qv framework (not the engine's
// component of that name), used by the player's input bridge and by AI characters. One
// Move() per physics step turns a desired move and a jump request into a heading change,
// the animation graph's locomotion parameters and a body velocity taken from the
// animation's root motion or from fixed speeds. The ground probe (Qv.Grounder) decides
// whether the character stands on ground; while it does, the body's height is frozen and the
// probe alone moves the character up and down. Because the frozen body cannot climb, the motor
// itself lifts the character onto kerbs and stair steps up to m_StepHeight that its capsule is
// about to meet, and keeps it on its feet down such a step instead of letting it fall.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "game/framework/min_max.h"
#include "game/player/grounder.h"

namespace engine {
class Animator;
class Camera;
class CapsuleCollider;
class GrounderIK;
class Rigidbody;
class Transform;
} // namespace engine

namespace Qv {

class CharacterController : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> m_Character; // the model; the camera follows its transform
    bool UseRootMotion = true;
    bool Strafe = false;
    float m_WalkMovementSpeed = 2.0f;
    game::MinMax m_RunMovementSpeed{2.0f, 5.0f};
    float m_MovingTurnSpeed = 360.0f;
    float m_StationaryTurnSpeed = 180.0f;
    float m_JumpPower = 12.0f;
    float m_AirMovementSpeed = 5.0f;
    float m_RunDampThreshold = 0.5f;
    float m_MoveSpeedMultiplier = 1.0f;
    float m_StrafeSpeedMultiplier = 1.0f;
    int ForwardMask = 0; // layers that block forward movement
    float ForwarCastHeight = 0.0f;
    float ForwarCastDistance = 0.0f;
    engine::AssetRef<Grounder> m_Grounder;
    float m_GravityMultiplier = 2.0f;
    float m_GroundCheckDistance = 0.2f;
    float m_GroundCheckDistanceOffset = 0.1f;
    int GroundMask = 0;
    // Ledges up to this height (kerbs, stair steps) are walked up and down without a jump;
    // anything taller stops the character. 0 switches stepping off.
    float m_StepHeight = 0.3f;
    engine::Ref<engine::Rigidbody> m_Rigidbody;
    engine::Ref<engine::Camera> Cam;
    engine::Ref<engine::Animator> m_Animator;
    bool m_IsGrounded = false;
    float m_TurnAmount = 0.0f; // radians
    float m_ForwardAmount = 0.0f;
    float m_RunAmount = 0.0f;
    float m_OrigGroundCheckDistance = 0.0f;
    float m_OrigGroundCheckOffsetDistance = 0.0f;
    float m_AngleDiff = 0.0f; // degrees
    engine::Ref<engine::CapsuleCollider> m_Capsule;
    engine::Ref<engine::Transform> m_Transform;
    engine::Vec3 m_MoveDirection{0.0f};
    engine::Vec3 m_Move{0.0f}; // local frame
    engine::Ref<engine::GrounderIK> m_GrounderIK;
    bool m_Jumping = false;
    bool CanMoveForward = false;
    bool Interacting = false;

    void start() override;
    void onAnimatorMove() override;

    // One motor step.
    void Move(engine::Vec3 move, bool jump);
    // True when nothing on ForwardMask lies within ForwarCastDistance along moveDir from the
    // character raised by ForwarCastHeight.
    bool CanMove(engine::Vec3 moveDir) const;
    // m_AngleDiff := signed angle in degrees, in (-180, 180], from the facing to m_MoveDirection.
    void SharpTurn();

private:
    void HandleGroundedMovement(bool jump);
    void HandleAirborneMovement();
    void ApplyExtraTurnRotation();
    void UpdateAnimator(engine::Vec3 move);
    void FaceAwayFromCamera();
    bool FollowStepDown();
    void ClimbSteps(float heightBefore);
    float capsuleRadius() const;

    engine::Vec3 desiredVelocity_{0.0f}; // the horizontal velocity the last root-motion pass asked for
    float groundHeight_ = 0.0f;          // the highest ground the probe found at the last grounded step
};

} // namespace Qv
