/*
 * Drives a physics character from a movement direction. Move() works out grounding, steps, turning
 * and the animator's parameters, and onAnimatorMove() turns the root motion or the set speeds into
 * the body's velocity, using the grounded state and amounts that Move() left. In return it stores
 * desiredVelocity_, along which the next ClimbSteps() looks for risers. start() has to run first:
 * it fetches the components and records the ground-check distances that a jump shrinks and a fall
 * restores.
 */
#include "game/player/character_controller.h"

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ik/grounder_ik.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "game/framework/qv_methods.h"
#include "game/player/player_links.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Qv {

using namespace engine;

namespace {

// On the ground the step code sets the height through the transform, so the body's own vertical
// movement is frozen; in the air it must be free for jumping and falling.
constexpr Freeze kGroundedConstraints = Freeze::Rotation | Freeze::PositionY;
constexpr Freeze kAirborneConstraints = Freeze::Rotation;

// Stepping. A riser is a steep face (|normal.y| at most kSteepNormalY) that a ray kRiserProbeHeight
// above the ground under the character meets; its top must be a floor (normal.y at least
// kWalkableNormalY) no more than m_StepHeight above that ground. The lift starts once the capsule
// is within kStepSkin of the riser, or will be within kStepLookAhead seconds at its present speed,
// so that at a run the capsule's bottom has cleared the edge by the time it gets there.
constexpr float kSteepNormalY = 0.5f;
// For a unit normal, 0.7 means a slope of about 45.6 degrees and 0.5 one of 60 degrees. Faces
// between the two count neither as a floor to step on nor as a riser.
constexpr float kWalkableNormalY = 0.7f;
constexpr float kRiserProbeHeight = 0.02f;
constexpr float kStepSkin = 0.05f;
constexpr float kStepLookAhead = 0.1f;
constexpr float kStepMargin = 0.05f;    // rays looking for a top start this far above the step height
constexpr float kStepTolerance = 0.01f; // a riser of exactly m_StepHeight still counts
constexpr float kMinStepRise = 0.01f;
// Used for the speed itself and for the speed towards a riser, so standing still or sliding along
// a kerb lifts nothing.
constexpr float kMinStepSpeed = 0.05f;
// Around the direction of motion, so that a kerb met at a slant is seen too.
constexpr std::array<float, 5> kRiserProbeAngles{0.0f, -40.0f, 40.0f, -80.0f, 80.0f};

// Angle around the vertical in degrees, measured from +Z towards +X: (0, 0, 1) gives 0 and (1, 0,
// 0) gives 90.
float heading(Vec3 v) {
    return std::atan2(v.x, v.z) * kRad2Deg;
}

} // namespace

void CharacterController::start() {
    m_Transform = &transform();
    m_Animator = gameObject().getComponent<Animator>();
    m_Rigidbody = gameObject().getComponent<Rigidbody>();
    m_Capsule = gameObject().getComponent<CapsuleCollider>();
    m_GrounderIK = gameObject().getComponentInChildren<GrounderIK>();
    if (!m_Character)
        m_Character = m_Animator;
    if (Animator* a = m_Animator.get())
        a->rootMotionHandledByScript = true; // the root motion becomes the body's velocity
    else
        Log::error("Qv.CharacterController on '" + gameObject().path() + "': no Animator on the object");
    if (Rigidbody* body = m_Rigidbody.get()) {
        body->setUseGravity(true);
        body->setConstraints(Freeze::Rotation);
    } else {
        Log::error("Qv.CharacterController on '" + gameObject().path() + "': no Rigidbody on the object");
    }
    // Kept because jumping and rising overwrite the working distances; HandleAirborneMovement()
    // puts these back once the body falls.
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
    m_OrigGroundCheckOffsetDistance = m_GroundCheckDistanceOffset;
    Cam = game::rigCamera();
    if (!m_Grounder)
        Log::error("There is No Grounder Assign To this Object ('" + gameObject().path() + "')");
}

// Takes a world-space direction. The order matters: the ground state is settled first, since
// steps, animator, IK weight and constraints all depend on it, and the forward check is made from
// the height the step code has set.
void CharacterController::Move(Vec3 move, bool jump) {
    if (!m_Grounder || !m_Transform)
        return;
    Transform& t = *m_Transform;
    // This flag was read from the animator at the end of the previous call; while it is set, the
    // input is dropped but grounding and animation go on.
    if (Interacting)
        move = vec3::zero;
    // Without input the facing direction is stored, so SharpTurn() then finds no angle to turn.
    m_MoveDirection = glm::length(move) == 0.0f ? t.forward() : move;
    // Only shortens: a diagonal (1, 0, 1) of length 1.41 becomes length 1, while a half-pushed
    // stick of 0.5 keeps its slower pace.
    if (glm::length(move) > 1.0f)
        move = normalizeSafe(move);
    // From here on the vector is in the character's own space: z is forward and x is to the right.
    move = t.inverseTransformDirection(move);
    m_Move = move;

    // Taken before the ground probe, which is handed the transform. ClimbSteps() eases from this
    // height, so its lift does not add to a height change made in between.
    const float heightBefore = t.position().y;
    const bool wasGrounded = m_IsGrounded;
    m_IsGrounded = m_Grounder->Grounded(&t, m_GroundCheckDistance, m_GroundCheckDistanceOffset, GroundMask,
                                        &groundHeight_);
    // Walking off a kerb or down a stair: the probe loses the ground, but ground within a step
    // below keeps the character on its feet rather than sending it into a fall and a landing.
    if (!m_IsGrounded && wasGrounded)
        m_IsGrounded = FollowStepDown();
    if (m_IsGrounded)
        HandleGroundedMovement(jump);
    else
        HandleAirborneMovement();
    if (m_IsGrounded) // still, unless a jump was just taken
        ClimbSteps(heightBefore);

    CanMoveForward = CanMove(t.forward());
    // An obstacle ahead stops forward movement only; the turn amount still comes from the input,
    // so the character can turn away from it.
    m_ForwardAmount = CanMoveForward ? move.z : 0.0f;
    m_RunAmount = 100.0f * clamp01(m_ForwardAmount);
    // Signed angle to the wanted direction in radians: 0 straight ahead, about 1.57 to the right
    // and -1.57 to the left. No input gives 0.
    m_TurnAmount = std::atan2(move.x, move.z);
    if (!Strafe)
        ApplyExtraTurnRotation();
    UpdateAnimator(move);

    const float dt = Time::deltaTime();
    // The weight moves by 2 per second, so going from 1 on the ground to 0.5 in the air takes a
    // quarter of a second instead of popping.
    if (GrounderIK* ik = m_GrounderIK.get())
        ik->weight = moveTowards(ik->weight, m_IsGrounded ? 1.0f : 0.5f, 2.0f * dt);
    if (Rigidbody* body = m_Rigidbody.get()) {
        const Freeze wanted = m_IsGrounded ? kGroundedConstraints : kAirborneConstraints;
        if (body->constraints() != wanted)
            body->setConstraints(wanted);
    }
    // Done last, so in strafe mode the camera decides the final rotation; the extra turn above is
    // skipped in that mode.
    if (Strafe)
        FaceAwayFromCamera();
}

void CharacterController::HandleGroundedMovement(bool jump) {
    if (!jump)
        return;
    if (Animator* a = m_Animator.get())
        a->crossFadeInFixedTime("Jump", 0.1f);
    // With no probe distance left, the next check should not find the ground again while the
    // character is only just leaving it.
    m_GroundCheckDistance = 0.0f;
    m_GroundCheckDistanceOffset = 0.0f;
    if (Rigidbody* body = m_Rigidbody.get()) {
        // Must come before the new velocity, because the grounded constraints freeze vertical
        // movement and would hold the jump down.
        body->setConstraints(kAirborneConstraints);
        const Vec3 v = body->velocity();
        // Replaces the vertical speed instead of adding to it, so the jump is equally strong
        // whatever the body was doing; the horizontal speed is kept.
        body->setVelocity({v.x, m_JumpPower, v.z});
    }
    // Lets the rest of Move() treat this frame as airborne: no step climbing, and the constraints
    // stay released.
    m_IsGrounded = false;
    if (Animator* a = m_Animator.get())
        a->applyRootMotion = false;
}

void CharacterController::HandleAirborneMovement() {
    Rigidbody* body = m_Rigidbody.get();
    if (!body)
        return;
    // Acceleration, so that the body falls at gravity × m_GravityMultiplier whatever its mass.
    const Vec3 g = Physics::gravity();
    // Normal gravity already acts on the body, so only the difference is added. With gravity -9.81
    // and a multiplier of 2 this adds -9.81, for -19.62 in total.
    body->addForce(g * m_GravityMultiplier - g, ForceMode::Acceleration);
    // While rising, a very short probe keeps the ground just left from being detected; when
    // falling, the full distance returns so that the landing is found in time.
    if (body->velocity().y >= 0.0f) {
        m_GroundCheckDistance = 0.01f;
        m_GroundCheckDistanceOffset = 0.01f;
    } else {
        m_GroundCheckDistance = m_OrigGroundCheckDistance;
        m_GroundCheckDistanceOffset = m_OrigGroundCheckOffsetDistance;
    }
}

float CharacterController::capsuleRadius() const {
    const CapsuleCollider* capsule = m_Capsule.get();
    if (!capsule)
        return 0.0f;
    const Vec3 scale = capsule->transform().lossyScale();
    // Uses the larger horizontal scale: radius 0.3 with scale (1, 2, 1.5) gives 0.45. The absolute
    // value keeps a mirrored scale from making it negative.
    return capsule->radius() * std::max(std::abs(scale.x), std::abs(scale.z));
}

// Called only in the frame the probe loses the ground. Returns true, and eases the character down,
// when a walkable floor lies within a step below; otherwise the fall begins. A step height of 0 or
// less turns this off.
bool CharacterController::FollowStepDown() {
    if (m_StepHeight <= 0.0f || !m_Grounder)
        return false;
    Transform& t = *m_Transform;
    const Vec3 p = t.position();
    // A step down is measured from the ground last stood on, not from the eased height, which
    // may still hang above it.
    const float lowest = std::min(p.y, groundHeight_) - m_StepHeight - kStepTolerance;
    // The ray starts slightly above the feet so that ground right at them is not missed. With feet
    // and last ground at 1.0 and a step of 0.3, the lowest point is 0.69 and the ray is 0.36 long.
    const auto below =
        Physics::raycast(p + Vec3(0.0f, kStepMargin, 0.0f), vec3::down, p.y + kStepMargin - lowest,
                         static_cast<std::uint32_t>(GroundMask), TriggerHandling::Ignore);
    if (!below || below->normal.y < kWalkableNormalY)
        return false;
    // Stores the real ground height, not the eased one, so that the next step down is measured
    // from the stair itself.
    groundHeight_ = below->point.y;
    t.setPosition(
        {p.x, QvMethods::Damp(p.y, below->point.y, m_Grounder->PositionSpeed, Time::deltaTime()), p.z});
    return true;
}

// Raises the character onto the highest step found, either under its centre or just ahead of it.
// It only ever raises the height; going down belongs to the ground probe and FollowStepDown().
void CharacterController::ClimbSteps(float heightBefore) {
    if (m_StepHeight <= 0.0f || !m_Grounder)
        return;
    Transform& t = *m_Transform;
    const Vec3 p = t.position();
    const auto mask = static_cast<std::uint32_t>(GroundMask);
    const float reachUp = m_StepHeight + kStepMargin;

    // The ground under the character's centre. Halfway over a kerb the probe's average still sits
    // below its top; the character rises onto what it stands on.
    float ground = p.y;
    float target = p.y;
    // Looks from above step height to one step below the feet: with a step of 0.3, from 0.35 above
    // to 0.3 below. A surface higher than a step, such as a low ledge overhead, is refused by the
    // last condition.
    if (const auto under = Physics::raycast({p.x, p.y + reachUp, p.z}, vec3::down, reachUp + m_StepHeight,
                                            mask, TriggerHandling::Ignore);
        under && under->normal.y >= kWalkableNormalY &&
        under->point.y <= p.y + m_StepHeight + kStepTolerance) {
        ground = under->point.y;
        target = std::max(target, ground);
    }

    // The intended velocity is used, because the body's actual one can already have been stopped
    // by the very riser to be climbed.
    Vec3 velocity = desiredVelocity_;
    velocity.y = 0.0f;
    const float speed = glm::length(velocity);
    if (speed > kMinStepSpeed) {
        const Vec3 heading = velocity / speed;
        const float radius = capsuleRadius();
        const Vec3 origin{p.x, ground + kRiserProbeHeight, p.z};
        // Grows with speed so that a riser is seen in time: radius 0.3 at speed 4 gives 0.3 + 0.05
        // + 0.4 = 0.75.
        const float reach = radius + kStepSkin + speed * kStepLookAhead;
        // All directions are tried and the highest valid top wins, so the order of the angles does
        // not change the result.
        for (const float angle : kRiserProbeAngles) {
            const Vec3 direction = angleAxis(angle, vec3::up) * heading;
            const auto face = Physics::raycast(origin, direction, reach, mask, TriggerHandling::Ignore);
            if (!face || std::abs(face->normal.y) > kSteepNormalY)
                continue; // nothing ahead, or a slope the probe follows by itself
            Vec3 normal = face->normal;
            normal.y = 0.0f;
            // Flattened, so that distance and closing speed below are purely horizontal even when
            // the riser leans.
            normal = normalizeSafe(normal);
            // How far the capsule's centre is from the riser, and how fast it closes in.
            const float distance =
                glm::dot(Vec3(p.x, 0.0f, p.z) - Vec3(face->point.x, 0.0f, face->point.z), normal);
            // Positive when moving towards the riser, as its normal points back at the character.
            // At speed 4 and 60 degrees to the normal, it is 2.
            const float closing = -glm::dot(velocity, normal);
            if (closing <= kMinStepSpeed || distance > radius + kStepSkin + closing * kStepLookAhead)
                continue;
            // The top, just beyond the edge. A face taller than a step holds the ray's start
            // inside it, and a ray misses a solid it starts in.
            const Vec3 over = face->point - normal * kStepMargin;
            // Starts just above step height and ends at the ground, so it can only meet tops that
            // might be climbed.
            const auto top = Physics::raycast({over.x, ground + reachUp, over.z}, vec3::down, reachUp, mask,
                                              TriggerHandling::Ignore);
            if (!top || top->normal.y < kWalkableNormalY)
                continue;
            // Measured from the ground, not from the eased height, so a half-finished climb does
            // not make a tall riser look lower. With a step of 0.3, a rise of 0.305 passes and
            // 0.32 does not.
            const float rise = top->point.y - ground;
            if (rise >= kMinStepRise && rise <= m_StepHeight + kStepTolerance)
                target = std::max(target, top->point.y);
        }
    }
    if (target <= p.y)
        return;
    const float lifted = QvMethods::Damp(heightBefore, target, m_Grounder->PositionSpeed, Time::deltaTime());
    // Never below the present height: if the character already stands at 0.05 and the eased value
    // is 0.04, it stays at 0.05.
    t.setPosition({p.x, std::max(p.y, lifted), p.z});
}

// Casts one ray from ForwarCastHeight above the feet and reports whether it met nothing. Triggers
// do not block, and without a transform the way counts as free.
bool CharacterController::CanMove(Vec3 moveDir) const {
    const Transform* t = m_Transform.get();
    if (!t)
        return true;
    const Vec3 origin = t->position() + Vec3(0.0f, ForwarCastHeight, 0.0f);
    return !Physics::raycast(origin, moveDir, ForwarCastDistance, static_cast<std::uint32_t>(ForwardMask),
                             TriggerHandling::Ignore);
}

void CharacterController::ApplyExtraTurnRotation() {
    // Blends from the standing to the moving turn speed by the forward amount, so a character
    // blocked by a wall turns at the standing speed.
    const float speed = lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
    m_Transform->rotate({0.0f, m_TurnAmount * speed * Time::deltaTime(), 0.0f});
}

void CharacterController::UpdateAnimator(Vec3 move) {
    Animator* a = m_Animator.get();
    if (!a)
        return;
    const float dt = Time::deltaTime();
    // Both flags are read back for others: m_Jumping steers onAnimatorMove(), and Interacting
    // mutes the input of the next Move().
    m_Jumping = a->getBool("Jumping");
    Interacting = a->getBool("Interacting");
    a->setFloat("Walk", move.z, 0.1f, dt);
    a->setFloat("Turn", move.x, 0.1f, dt);
    // Above 0.75 the run amount is passed on, so 0.8 gives 80; at or below it the parameter
    // settles at 3.
    a->setFloat("Run", m_ForwardAmount > 0.75f ? m_RunAmount : 3.0f, m_RunDampThreshold, dt);
    a->setBool("OnGround", m_IsGrounded);
    a->setBool("CanMove", CanMoveForward);
    const Rigidbody* body = m_Rigidbody.get();
    // Carries the vertical speed while airborne, positive going up and negative coming down, and
    // returns to 0 on the ground.
    a->setFloat("JumpHeight", m_IsGrounded || !body ? 0.0f : body->velocity().y, 0.1f, dt);
    a->setFloat("JumpForward", m_ForwardAmount, 0.1f, dt);
    a->setBool("Straf", Strafe);
    if (m_Jumping && m_IsGrounded) {
        // The state name is compared first, so a landing that is already playing is not started
        // again each frame.
        const std::string current = a->currentStateInfo(0).name;
        if (m_ForwardAmount <= 0.1f) {
            if (current != "Land")
                a->crossFadeInFixedTime("Land", 0.1f);
        } else if (current != "RunLand") {
            a->crossFadeInFixedTime("RunLand", 0.1f);
        }
    }
    // m_AngleDiff is in degrees and keeps its value until SharpTurn() is called again.
    a->setFloat("AngleDeltaRad", m_AngleDiff * kDeg2Rad);
}

void CharacterController::FaceAwayFromCamera() {
    const Camera* cam = Cam.get();
    if (!cam)
        return;
    Vec3 d = m_Transform->position() - cam->transform().position();
    d.y = 0.0f;
    // With the camera straight above or below there is no horizontal direction, and normalizing a
    // zero vector would give invalid numbers; the character then keeps its rotation.
    d = glm::length(d) <= 1e-5f ? vec3::zero : glm::normalize(d);
    if (d != vec3::zero)
        m_Transform->setRotation(lookRotation(d, vec3::up));
}

void CharacterController::onAnimatorMove() {
    Rigidbody* body = m_Rigidbody.get();
    const Animator* a = m_Animator.get();
    const Transform* t = m_Transform.get();
    if (!body || !a || !t)
        return;
    const float dt = Time::deltaTime();
    const Vec3 forward = t->forward();
    const Vec3 right = t->right();
    Vec3 v{0.0f};
    // The root motion below is divided by the frame time, so a frame of zero length must not take
    // this branch.
    if (m_IsGrounded && !m_Jumping && dt > 0.0f) {
        if (UseRootMotion && !Strafe) {
            // Turns a distance per frame into a speed: 0.03 in a frame of 0.02 seconds is 1.5,
            // before the multiplier.
            v = a->deltaPosition() * m_MoveSpeedMultiplier / dt;
        } else if (Strafe) {
            const float k = UseRootMotion ? m_StrafeSpeedMultiplier : m_MoveSpeedMultiplier;
            // m_Move is in the character's space, so its z scales the forward axis and its x the
            // right one, which allows sideways and backward movement.
            v = forward * k * m_Move.z + right * k * m_Move.x;
        } else {
            const float speed =
                m_ForwardAmount < 0.75f
                    ? m_WalkMovementSpeed
                    : m_RunMovementSpeed.min +
                          (m_RunMovementSpeed.max - m_RunMovementSpeed.min) * clamp01(m_RunAmount);
            v = forward * speed * m_ForwardAmount;
        }
    } else {
        v = forward * m_AirMovementSpeed * m_ForwardAmount;
    }
    desiredVelocity_ = {v.x, 0.0f, v.z};
    // The body's vertical speed is passed through, since overwriting it would cancel jumps and
    // gravity.
    body->setVelocity({v.x, body->velocity().y, v.z});
}

void CharacterController::SharpTurn() {
    if (!m_Transform)
        return;
    float diff = deltaAngle(heading(m_Transform->forward()), heading(m_MoveDirection));
    // Maps -180 to 180, so an exact about-turn always has the same sign.
    if (diff <= -180.0f)
        diff += 360.0f;
    m_AngleDiff = diff;
}

KARVOSSA_REFLECT(CharacterController) {
    // Registered ahead of the class, which has a field with a minimum and a maximum,
    // m_RunMovementSpeed.
    game::registerMinMax();
    reflect::Class<CharacterController>("Qv.CharacterController")
        .base<Behaviour>()
        .field("m_Character", &CharacterController::m_Character)
        .field("UseRootMotion", &CharacterController::UseRootMotion)
        .field("Strafe", &CharacterController::Strafe)
        .field("m_WalkMovementSpeed", &CharacterController::m_WalkMovementSpeed)
        .field("m_RunMovementSpeed", &CharacterController::m_RunMovementSpeed)
        .field("m_MovingTurnSpeed", &CharacterController::m_MovingTurnSpeed)
        .field("m_StationaryTurnSpeed", &CharacterController::m_StationaryTurnSpeed)
        .field("m_JumpPower", &CharacterController::m_JumpPower)
        .field("m_AirMovementSpeed", &CharacterController::m_AirMovementSpeed)
        .field("m_RunDampThreshold", &CharacterController::m_RunDampThreshold)
        .field("m_MoveSpeedMultiplier", &CharacterController::m_MoveSpeedMultiplier)
        .field("m_StrafeSpeedMultiplier", &CharacterController::m_StrafeSpeedMultiplier)
        .field("ForwardMask", &CharacterController::ForwardMask)
        .field("ForwarCastHeight", &CharacterController::ForwarCastHeight)
        .field("ForwarCastDistance", &CharacterController::ForwarCastDistance)
        .field("m_Grounder", &CharacterController::m_Grounder)
        .field("m_GravityMultiplier", &CharacterController::m_GravityMultiplier)
        .field("m_GroundCheckDistance", &CharacterController::m_GroundCheckDistance)
        .field("m_GroundCheckDistanceOffset", &CharacterController::m_GroundCheckDistanceOffset)
        .field("GroundMask", &CharacterController::GroundMask)
        .field("m_StepHeight", &CharacterController::m_StepHeight)
        .field("m_Rigidbody", &CharacterController::m_Rigidbody)
        .field("Cam", &CharacterController::Cam)
        .field("m_Animator", &CharacterController::m_Animator)
        .field("m_IsGrounded", &CharacterController::m_IsGrounded)
        .field("m_TurnAmount", &CharacterController::m_TurnAmount)
        .field("m_ForwardAmount", &CharacterController::m_ForwardAmount)
        .field("m_RunAmount", &CharacterController::m_RunAmount)
        .field("m_OrigGroundCheckDistance", &CharacterController::m_OrigGroundCheckDistance)
        .field("m_OrigGroundCheckOffsetDistance", &CharacterController::m_OrigGroundCheckOffsetDistance)
        .field("m_AngleDiff", &CharacterController::m_AngleDiff)
        .field("m_Capsule", &CharacterController::m_Capsule)
        .field("m_Transform", &CharacterController::m_Transform)
        .field("m_MoveDirection", &CharacterController::m_MoveDirection)
        .field("m_Move", &CharacterController::m_Move)
        .field("m_GrounderIK", &CharacterController::m_GrounderIK)
        .field("m_Jumping", &CharacterController::m_Jumping)
        .field("CanMoveForward", &CharacterController::CanMoveForward)
        .field("Interacting", &CharacterController::Interacting)
        .op("SharpTurn", &CharacterController::SharpTurn);
}

} // namespace Qv
