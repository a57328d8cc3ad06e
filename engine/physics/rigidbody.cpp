/*
 * Keeps a component's physics settings and, while it is enabled, a matching body in the physics
 * world. Setters store the value first and pass it on only if a body exists; makeBody later hands
 * the stored values to a new body. Velocities, forces and sleep state live only in the world, so
 * without a body those calls do nothing or return zero or false. Enabling must set system_ before
 * anything else, because each use of body_ goes through it.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"

#include <cmath>

namespace engine {

// dropBody clears body_, so a component that was disabled or destroyed first does not destroy its
// body a second time here.
Rigidbody::~Rigidbody() {
    // Objects torn down without their lifecycle (an engine going away) still leave no body.
    if (system_ && body_)
        system_->world().destroyBody(body_);
}

// The body id, system pointer, sync state and list index stay the target's own. Were the id
// copied, two components would each destroy the same body.
Rigidbody& Rigidbody::operator=(const Rigidbody& other) {
    Behaviour::operator=(other);
    mass_ = other.mass_;
    drag_ = other.drag_;
    angularDrag_ = other.angularDrag_;
    useGravity_ = other.useGravity_;
    isKinematic_ = other.isKinematic_;
    constraints_ = other.constraints_;
    centerOfMass_ = other.centerOfMass_;
    return *this;
}

PhysicsSystem* Rigidbody::system() const {
    return system_;
}

void Rigidbody::makeBody() {
    BodyDesc d;
    d.name = gameObject().path();
    d.pose = {transform().position(), transform().rotation()};
    d.mass = mass_;
    d.useGravity = useGravity_;
    d.isKinematic = isKinematic_;
    d.constraints = constraints_;
    d.drag = drag_;
    d.angularDrag = angularDrag_;
    d.centerOfMass = centerOfMass_;
    // The world keeps this address, so the component must stay at it while the body exists.
    d.user = this;
    body_ = system_->world().createBody(d);
    // The body already has this pose, so the count is recorded as matched; poseWritten_ is cleared
    // because syncedPose_ may date from an earlier body.
    syncedChange_ = transform().changeCount();
    poseWritten_ = false;
}

void Rigidbody::dropBody() {
    if (!body_)
        return;
    system_->world().destroyBody(body_);
    body_ = {};
}

// The body is made before the colliders are reattached, so that they have a body to join.
void Rigidbody::onEnable() {
    system_ = &gameObject().engine().subsystem<PhysicsSystem>();
    makeBody();
    system_->add(*this);
    system_->reattachColliders(gameObject());
}

// system_ is null if the component was never enabled. The body goes before the reattach, so body_
// is already empty when the colliders look for their owner.
void Rigidbody::onDisable() {
    if (!system_)
        return;
    system_->remove(*this);
    dropBody();
    system_->reattachColliders(gameObject());
}

void Rigidbody::onDestroy() {
    if (system_)
        dropBody();
}

void Rigidbody::setMass(float mass) {
    // NaN compares false with 0, so it needs the isfinite test. With mass 1, setMass(0) logs a
    // warning and leaves 1 in both the field and the body.
    if (!std::isfinite(mass) || mass <= 0) {
        Log::warning("physics: body '" + (attached() ? gameObject().path() : std::string("(detached)")) +
                     "': mass " + std::to_string(mass) + " must be positive; kept " + std::to_string(mass_));
        return;
    }
    mass_ = mass;
    if (body_)
        system_->world().setMass(body_, mass);
}

void Rigidbody::setDrag(float drag) {
    drag_ = drag;
    // The world takes both drags in one call, so the unchanged one is sent again from its field.
    if (body_)
        system_->world().setDrag(body_, drag_, angularDrag_);
}

void Rigidbody::setAngularDrag(float drag) {
    angularDrag_ = drag;
    if (body_)
        system_->world().setDrag(body_, drag_, angularDrag_);
}

void Rigidbody::setUseGravity(bool use) {
    useGravity_ = use;
    if (body_)
        system_->world().setUseGravity(body_, use);
}

void Rigidbody::setIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic)
        return;
    isKinematic_ = kinematic;
    if (!body_)
        return;
    // Whatever moved the transform last is where the body starts from.
    const Transform& t = transform();
    // A transform move the body has not yet received is passed on before the mode switches;
    // recording the count marks that move as delivered.
    if (t.changeCount() != syncedChange_) {
        system_->world().setBodyPose(body_, {t.position(), t.rotation()});
        syncedChange_ = t.changeCount();
    }
    system_->world().setKinematic(body_, kinematic);
}

void Rigidbody::setConstraints(Freeze constraints) {
    constraints_ = constraints;
    if (body_)
        system_->world().setConstraints(body_, constraints);
}

void Rigidbody::setCenterOfMass(Vec3 local) {
    centerOfMass_ = local;
    if (body_)
        system_->world().setCenterOfMass(body_, local);
}

Vec3 Rigidbody::velocity() const {
    return body_ ? system_->world().velocity(body_) : Vec3{0.0f};
}
// Not stored in the component: a velocity set without a body is lost, and a body made on
// re-enabling does not get the old one back.
void Rigidbody::setVelocity(Vec3 v) {
    if (body_)
        system_->world().setVelocity(body_, v);
}
Vec3 Rigidbody::angularVelocity() const {
    return body_ ? system_->world().angularVelocity(body_) : Vec3{0.0f};
}
void Rigidbody::setAngularVelocity(Vec3 w) {
    if (body_)
        system_->world().setAngularVelocity(body_, w);
}
// After movePosition this can still give the old pose until the physics takes up the transform's
// change.
Vec3 Rigidbody::position() const {
    return body_ ? system_->world().bodyPose(body_).position : transform().position();
}
Quat Rigidbody::rotation() const {
    return body_ ? system_->world().bodyPose(body_).rotation : transform().rotation();
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (body_)
        system_->world().addForce(body_, force, mode);
}
void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    if (body_)
        system_->world().addForceAtPosition(body_, force, worldPoint, mode);
}
void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
    if (body_)
        system_->world().addTorque(body_, torque, mode);
}
void Rigidbody::addRelativeTorque(Vec3 torque, ForceMode mode) {
    if (body_)
        system_->world().addRelativeTorque(body_, torque, mode);
}

// Through the transform: the next step takes a kinematic body there with the velocity it
// needs, and places a dynamic one.
void Rigidbody::movePosition(Vec3 position) {
    if (!isFinite(position)) {
        Log::warning("physics: body '" + gameObject().path() + "': move to a non-finite position refused");
        return;
    }
    transform().setPosition(position);
    wakeUp();
}
void Rigidbody::moveRotation(const Quat& rotation) {
    if (!isFinite(rotation)) {
        Log::warning("physics: body '" + gameObject().path() + "': turn to a non-finite rotation refused");
        return;
    }
    // Scaling to unit length keeps the same turn: (2, 0, 0, 0) becomes (1, 0, 0, 0).
    transform().setRotation(glm::normalize(rotation));
    wakeUp();
}

bool Rigidbody::isSleeping() const {
    return body_ && system_->world().isSleeping(body_);
}
void Rigidbody::wakeUp() {
    if (body_)
        system_->world().wakeUp(body_);
}
void Rigidbody::sleep() {
    if (body_)
        system_->world().sleep(body_);
}

// Writes by property name go through the same setters, so a bad mass is refused here too.
// isSleeping has no setter; WakeUp and Sleep change it.
KARVOSSA_REFLECT(Rigidbody) {
    reflect::Class<Rigidbody>("Rigidbody")
        .base<Behaviour>()
        .property("mass", &Rigidbody::mass, &Rigidbody::setMass)
        .property("drag", &Rigidbody::drag, &Rigidbody::setDrag)
        .property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::setAngularDrag)
        .property("useGravity", &Rigidbody::useGravity, &Rigidbody::setUseGravity)
        .property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::setIsKinematic)
        .property("constraints", &Rigidbody::constraints, &Rigidbody::setConstraints)
        .property("centerOfMass", &Rigidbody::centerOfMass, &Rigidbody::setCenterOfMass)
        .property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity)
        .property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity)
        .property("isSleeping", &Rigidbody::isSleeping)
        .op("WakeUp", &Rigidbody::wakeUp)
        .op("Sleep", &Rigidbody::sleep);
}

} // namespace engine
