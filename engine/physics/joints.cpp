/*
 * Keeps a joint in the physics world for each enabled Joint component whose bodies exist. Enabling
 * only registers the component; refresh later compares the current body ids with the pair the
 * joint was made with, and calls the subclass's make when they differ. Disabling or destroying the
 * component removes the joint, and rebuild forgets the pair so that refresh starts over.
 */
#include "engine/physics/joints.h"

#include "engine/core/game_object.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"

namespace engine {

// Does nothing after drop, which has already cleared joint_.
Joint::~Joint() {
    if (system_ && joint_)
        system_->world().destroyJoint(joint_);
}

// Copies the settings only; the joint handle and the recorded bodies stay with their owner.
Joint& Joint::operator=(const Joint& other) {
    Behaviour::operator=(other);
    connectedBody = other.connectedBody;
    anchor = other.anchor;
    axis = other.axis;
    enableCollision = other.enableCollision;
    return *this;
}

// The old joint stays in the world for now: with a live body the emptied pair no longer matches,
// so the next refresh destroys and remakes it.
void Joint::rebuild() {
    madeWith_ = {};
    madeWithConnected_ = {};
}

void Joint::onEnable() {
    system_ = &gameObject().engine().subsystem<PhysicsSystem>();
    system_->add(*this);
    rebuild();
}

// Unlike a collider's shape, the joint is not kept while off, so enabling again takes a new rest
// pose from the bodies as they then stand.
void Joint::onDisable() {
    if (!system_)
        return;
    system_->remove(*this);
    drop();
}

void Joint::onDestroy() {
    if (system_)
        drop();
}

void Joint::drop() {
    if (joint_)
        system_->world().destroyJoint(joint_);
    joint_ = {};
    rebuild();
}

void Joint::refresh(PhysicsWorld& world) {
    // Ids are compared rather than Rigidbody pointers, so a body recreated under a new id also
    // gets a new joint.
    const Rigidbody* self = gameObject().getComponent<Rigidbody>();
    const BodyId body = self ? self->body() : BodyId{};
    const Rigidbody* other = connectedBody.get();
    const BodyId connected = other ? other->body() : BodyId{};
    // Made already (or refused, which was logged) for these very bodies.
    if (body == madeWith_ && connected == madeWithConnected_ && (world.isValid(joint_) || madeWith_))
        return;
    if (joint_)
        world.destroyJoint(joint_);
    joint_ = {};
    // Cleared before the wait below, so an early return leaves the joint unmade and the next
    // refresh tries again.
    madeWith_ = {};
    madeWithConnected_ = {};
    // Waits for its own body, and for the connected one when one is named.
    if (!body || (connectedBody.wasSet() && other && !connected))
        return;
    joint_ = make(world, body, connected);
    // Recorded even if make returned an empty id, so a refused joint is not tried again at every
    // step.
    madeWith_ = body;
    madeWithConnected_ = connected;
}

// Reads 0 while no joint exists, which looks the same as the rest pose.
float HingeJoint::angle() const {
    return system() && joint() ? system()->world().hingeAngle(joint()) : 0.0f;
}

JointId HingeJoint::make(PhysicsWorld& world, BodyId body, BodyId connected) {
    HingeDesc d;
    d.body = body;
    d.connected = connected;
    // The anchor is scaled once, here: (0, 1, 0) under scale 2 becomes (0, 2, 0). A later change
    // of scale needs rebuild. The axis is a direction and stays unscaled.
    d.anchor = anchor * transform().lossyScale();
    d.axis = axis;
    d.useLimits = useLimits;
    d.minAngle = limits.min;
    d.maxAngle = limits.max;
    d.enableCollision = enableCollision;
    return world.createHinge(d);
}

CharacterJoint::CharacterJoint() {
    axis = {1, 0, 0};
}

JointId CharacterJoint::make(PhysicsWorld& world, BodyId body, BodyId connected) {
    ConeTwistDesc d;
    d.body = body;
    d.connected = connected;
    d.anchor = anchor * transform().lossyScale();
    d.axis = axis;
    d.swingAxis = swingAxis;
    // Twist limits are signed: the defaults -20 and 70 leave a range of 90 degrees.
    d.lowTwistLimit = lowTwistLimit.limit;
    d.highTwistLimit = highTwistLimit.limit;
    d.swing1Limit = swing1Limit.limit;
    d.swing2Limit = swing2Limit.limit;
    d.enableCollision = enableCollision;
    return world.createConeTwist(d);
}

KARVOSSA_REFLECT(Joint) {
    reflect::Record<JointLimits>("JointLimits")
        .field("min", &JointLimits::min)
        .field("max", &JointLimits::max);
    reflect::Record<SoftJointLimit>("SoftJointLimit").field("limit", &SoftJointLimit::limit);
    // These are plain fields with no setter behind them. A changed connectedBody is noticed by
    // refresh, while a new anchor, axis or limit takes effect only after Rebuild.
    reflect::Class<Joint>("Joint")
        .base<Behaviour>()
        .field("connectedBody", &Joint::connectedBody)
        .field("anchor", &Joint::anchor)
        .field("axis", &Joint::axis)
        .field("enableCollision", &Joint::enableCollision)
        .op("Rebuild", &Joint::rebuild);
    reflect::Class<HingeJoint>("HingeJoint")
        .base<Joint>()
        .field("useLimits", &HingeJoint::useLimits)
        .field("limits", &HingeJoint::limits)
        .property("angle", &HingeJoint::angle);
    reflect::Class<CharacterJoint>("CharacterJoint")
        .base<Joint>()
        .field("swingAxis", &CharacterJoint::swingAxis)
        .field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
        .field("highTwistLimit", &CharacterJoint::highTwistLimit)
        .field("swing1Limit", &CharacterJoint::swing1Limit)
        .field("swing2Limit", &CharacterJoint::swing2Limit);
}

} // namespace engine
