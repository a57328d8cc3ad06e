// The body half of the world's interface: making, moving and pushing bodies.
#include "engine/physics/physics_internal.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

// Checks everything it refuses before it touches a slot, so a refused description returns a
// default id and leaves the body list as it was. A freed slot is used before the list grows, the
// last one freed going first. The id pairs the slot with a newly drawn generation, which is how an
// id kept from the slot's earlier body can be told from the new one.
BodyId PhysicsWorld::createBody(const BodyDesc& desc) {
    Impl& w = *impl_;
    const std::string who = quoted(desc.name);
    if (!finite(desc.pose)) {
        w.warn("body " + who + ": pose is not finite; the body is not made");
        return {};
    }
    // The finite test is not redundant: NaN <= 0 is false, so a NaN mass would pass the second
    // test alone.
    if (!std::isfinite(desc.mass) || desc.mass <= 0) {
        w.warn("body " + who + ": mass " + std::to_string(desc.mass) +
               " must be positive; the body is not made");
        return {};
    }
    if (!isFinite(desc.centerOfMass)) {
        w.warn("body " + who + ": centre of mass is not finite; the body is not made");
        return {};
    }
    std::uint32_t slot;
    if (!w.freeBodies.empty()) {
        slot = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(w.bodies.size());
        w.bodies.emplace_back();
    }
    BodyRec& b = w.bodies[slot];
    // A reused slot still holds its last body's fields, so the whole record is reset; whatever is
    // not set below keeps BodyRec's defaults.
    b = BodyRec();
    b.generation = w.nextGeneration++;
    b.alive = true;
    b.seq = w.nextSeq++;
    b.name = desc.name;
    b.mass = desc.mass;
    b.useGravity = desc.useGravity;
    b.isKinematic = desc.isKinematic;
    b.constraints = desc.constraints;
    // Bad damping is replaced here, not refused as in setDrag: a drag of -1 or NaN becomes 0,
    // while an angular drag of -1 becomes 0 and NaN becomes 0.05.
    b.drag = std::isfinite(desc.drag) ? std::max(0.0f, desc.drag) : 0.0f;
    b.angularDrag = std::isfinite(desc.angularDrag) ? std::max(0.0f, desc.angularDrag) : 0.05f;
    b.centerOfMass = desc.centerOfMass;
    b.user = desc.user;
    b.compound = std::make_unique<btCompoundShape>(false);
    // There is no motion state, so the rigid body's own world transform is where the pose lives.
    // The rigid body holds a plain pointer to the compound, which must therefore outlive it.
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get());
    // Bullet multiplies the two bodies' values by default: 0.775 * 0.775 = 0.6006.
    info.m_friction = 0.775f; // two bodies together rub at about 0.6
    info.m_restitution = 0.0f;
    b.rb = std::make_unique<btRigidBody>(info);
    // These two indices lead from a Bullet object back to its record. Bodies and loose shapes both
    // number their slots from zero, so the second index has to say which list the first one
    // belongs to; collectPairs reads both.
    b.rb->setUserIndex(static_cast<int>(slot));
    b.rb->setUserIndex2(kBodyObject);
    b.rb->setSleepingThresholds(0.05f, 0.05f);
    // Bullet puts a rigid body's origin at its centre of mass, so the pose is shifted by the
    // centre along the body's own axes. An unturned pose at (0, 2, 0) with centre (0, 0.5, 0) puts
    // the rigid body at (0, 2.5, 0).
    const btTransform t = toBt(compose(desc.pose, translation(b.centerOfMass)));
    b.rb->setWorldTransform(t);
    // Bullet works out a kinematic body's velocity from the distance between this transform and
    // the world transform. Left at its starting value, it would turn the placement into a burst of
    // speed.
    b.rb->setInterpolationWorldTransform(t);
    b.lastGood = desc.pose;
    w.rebuildBody(b);
    return {slot, b.generation};
}

// The body's shapes outlive it: each one stays where it was and becomes a static shape with a
// collision object of its own. The frame is read while the rigid body still exists, because every
// placement below is worked out from it.
void PhysicsWorld::destroyBody(BodyId id) {
    Impl& w = *impl_;
    BodyRec* b = w.bodyRec(id);
    if (!b)
        return;
    w.destroyBodyLinks(id.index);
    const RigidTransform frame = w.bodyFrame(*b);
    w.world->removeRigidBody(b->rb.get());
    // The loop runs over a copy, so the record's own list can be emptied first and the calls below
    // find a body without shapes.
    const std::vector<ShapeId> attached = b->shapes;
    b->shapes.clear();
    for (ShapeId sid : attached) {
        ShapeRec& s = w.shapes[sid.index];
        s.body = kNone;
        s.childIndex = -1;
        // The placement was relative to the body and now becomes a world one: with an unturned
        // frame at (10, 0, 0), a shape at (1, 0, 0) ends up at (11, 0, 0).
        s.placement = compose(frame, s.placement);
        if (!s.object) {
            s.object = std::make_unique<btCollisionObject>();
            s.object->setCollisionShape(s.shape.get());
            s.object->setUserIndex(static_cast<int>(sid.index));
            s.object->setUserIndex2(kShapeObject);
        }
        // A trigger still reports what it overlaps, but the no-response flag keeps the solver from
        // pushing anything away from it.
        s.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    (s.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        w.removeShapeObject(s);
        w.refreshShape(s);
        w.addShapeObject(s);
    }
    b->alive = false;
    // The rigid body goes before the compound it points to. The slot is offered for reuse only
    // after both are gone.
    b->rb.reset();
    b->compound.reset();
    w.freeBodies.push_back(id.index);
}

bool PhysicsWorld::isValid(BodyId body) const {
    return impl_->bodyRec(body) != nullptr;
}

// Gives the body's frame as the caller set it, not Bullet's transform; the two differ by the
// centre of mass. An unknown id gives a default transform.
RigidTransform PhysicsWorld::bodyPose(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b ? impl_->bodyFrame(*b) : RigidTransform{};
}

void PhysicsWorld::setBodyPose(BodyId id, const RigidTransform& pose) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b)
        return;
    if (!finite(pose)) {
        impl_->warn("body " + quoted(b->name) + ": pose " + vecText(pose.position) +
                    " is not finite; refused");
        return;
    }
    impl_->setRigidBodyPose(*b, pose, true);
}

void PhysicsWorld::teleportKinematic(BodyId id, const RigidTransform& pose) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b)
        return;
    if (!finite(pose)) {
        impl_->warn("body " + quoted(b->name) + ": pose " + vecText(pose.position) +
                    " is not finite; refused");
        return;
    }
    impl_->setRigidBodyPose(*b, pose, false);
}

// This is the velocity of the centre of mass; a spinning body's other points move differently, for
// which there is pointVelocity.
Vec3 PhysicsWorld::velocity(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b ? fromBt(b->rb->getLinearVelocity()) : Vec3{0.0f};
}
void PhysicsWorld::setVelocity(BodyId id, Vec3 v) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b)
        return;
    if (!isFinite(v)) {
        impl_->warn("body " + quoted(b->name) + ": velocity " + vecText(v) + " is not finite; refused");
        return;
    }
    // A kinematic body's velocity follows from how it is moved, so a set value is dropped without
    // a warning. The finite check comes first and warns for kinematic bodies too.
    if (b->isKinematic)
        return;
    b->rb->setLinearVelocity(toBt(v));
    // Bullet does not wake a sleeping body when its velocity is set, so without this the new value
    // would have no effect until something else woke it.
    b->rb->activate(true);
}
Vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b ? fromBt(b->rb->getAngularVelocity()) : Vec3{0.0f};
}
void PhysicsWorld::setAngularVelocity(BodyId id, Vec3 w) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b)
        return;
    if (!isFinite(w)) {
        impl_->warn("body " + quoted(b->name) + ": angular velocity " + vecText(w) +
                    " is not finite; refused");
        return;
    }
    if (b->isKinematic)
        return;
    b->rb->setAngularVelocity(toBt(w));
    b->rb->activate(true);
}
Vec3 PhysicsWorld::pointVelocity(BodyId id, Vec3 p) const {
    const BodyRec* b = impl_->bodyRec(id);
    if (!b)
        return Vec3{0.0f};
    // Despite its name, the Bullet call takes an offset from the centre of mass in world axes and
    // returns v + w x r. With v = (1, 0, 0), w = (0, 0, 2) and r = (0, 1, 0) the result is (-1, 0,
    // 0).
    return fromBt(b->rb->getVelocityInLocalPoint(toBt(p) - b->rb->getWorldTransform().getOrigin()));
}

float PhysicsWorld::mass(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b ? b->mass : 0.0f;
}
void PhysicsWorld::setMass(BodyId id, float m) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b)
        return;
    if (!std::isfinite(m) || m <= 0) {
        impl_->warn("body " + quoted(b->name) + ": mass " + std::to_string(m) + " must be positive; kept " +
                    std::to_string(b->mass));
        return;
    }
    b->mass = m;
    impl_->applyMassAndFlags(*b);
}
bool PhysicsWorld::useGravity(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b && b->useGravity;
}
void PhysicsWorld::setUseGravity(BodyId id, bool use) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b || b->useGravity == use)
        return;
    b->useGravity = use;
    impl_->applyMassAndFlags(*b);
}
bool PhysicsWorld::isKinematic(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b && b->isKinematic;
}
void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b || b->isKinematic == kinematic)
        return;
    // This only warns; the switch still goes ahead.
    if (!kinematic && b->hasMesh)
        impl_->warn("body " + quoted(b->name) +
                    ": turned dynamic with a triangle mesh; the mesh only meets convex shapes");
    b->isKinematic = kinematic;
    // Static and kinematic pairs are filtered differently: the body re-enters the world.
    const btTransform t = b->rb->getWorldTransform();
    b->rb->setInterpolationWorldTransform(t);
    impl_->rebuildBody(*b);
    b->rb->activate(true);
}
Freeze PhysicsWorld::constraints(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b ? b->constraints : Freeze::None;
}
void PhysicsWorld::setConstraints(BodyId id, Freeze c) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b || b->constraints == c)
        return;
    // Bits outside Freeze::All are dropped before they are stored.
    b->constraints = c & Freeze::All;
    impl_->applyMassAndFlags(*b);
    // A body may have fallen asleep held up only by a frozen axis; unless woken, it would hang
    // there after the axis is freed.
    b->rb->activate(true);
}
void PhysicsWorld::setDrag(BodyId id, float drag, float angularDrag) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b)
        return;
    // Both values are checked before either is stored, so 0.5 with an angular drag of -1 changes
    // neither.
    if (!std::isfinite(drag) || !std::isfinite(angularDrag) || drag < 0 || angularDrag < 0) {
        impl_->warn("body " + quoted(b->name) + ": drag " + std::to_string(drag) + " / " +
                    std::to_string(angularDrag) + " must be zero or more; refused");
        return;
    }
    b->drag = drag;
    b->angularDrag = angularDrag;
    impl_->applyMassAndFlags(*b);
}
Vec3 PhysicsWorld::centerOfMass(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b ? b->centerOfMass : Vec3{0.0f};
}
void PhysicsWorld::setCenterOfMass(BodyId id, Vec3 c) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b)
        return;
    if (!isFinite(c)) {
        impl_->warn("body " + quoted(b->name) + ": centre of mass " + vecText(c) + " is not finite; refused");
        return;
    }
    // The frame must be read before the centre changes, since it is derived from the rigid body's
    // transform and the old centre. The body then stays put while Bullet's origin moves: with an
    // unturned frame at (3, 0, 0), a new centre of (0, 1, 0) puts the origin at (3, 1, 0).
    const RigidTransform frame = impl_->bodyFrame(*b);
    b->centerOfMass = c;
    const btTransform t = toBt(compose(frame, translation(c)));
    b->rb->setWorldTransform(t);
    b->rb->setInterpolationWorldTransform(t);
    impl_->rebuildBody(*b);
}

namespace {

// Returns true when the vector is refused, so callers can chain it in their early-return test.
bool refuseForce(PhysicsWorld::Impl& w, const BodyRec& b, const char* what, Vec3 v) {
    if (isFinite(v))
        return false;
    w.warn("body " + quoted(b.name) + ": " + what + " " + vecText(v) + " is not finite; refused");
    return true;
}

} // namespace

// Force and Acceleration add up in Bullet until the next step, while Impulse and VelocityChange
// alter the velocity at once. For a mass of 2 and f of length 10, Acceleration applies a force of
// 20, Impulse adds 5 to the speed along f and VelocityChange adds 10.
void PhysicsWorld::addForce(BodyId id, Vec3 f, ForceMode mode) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b || refuseForce(*impl_, *b, "force", f) || b->isKinematic)
        return;
    btRigidBody& rb = *b->rb;
    switch (mode) {
    case ForceMode::Force:
        rb.applyCentralForce(toBt(f));
        break;
    case ForceMode::Acceleration:
        rb.applyCentralForce(toBt(f * b->mass));
        break;
    case ForceMode::Impulse:
        rb.applyCentralImpulse(toBt(f));
        break;
    case ForceMode::VelocityChange:
        // Bullet applies the linear factor to forces and impulses itself but not to a velocity
        // that is set, so it is multiplied in here to keep frozen axes still.
        rb.setLinearVelocity(rb.getLinearVelocity() + toBt(f) * rb.getLinearFactor());
        break;
    }
    rb.activate(true);
}

void PhysicsWorld::addForceAtPosition(BodyId id, Vec3 f, Vec3 p, ForceMode mode) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b || refuseForce(*impl_, *b, "force", f) || refuseForce(*impl_, *b, "force position", p) ||
        b->isKinematic)
        return;
    btRigidBody& rb = *b->rb;
    const btVector3 rel = toBt(p) - rb.getWorldTransform().getOrigin();
    switch (mode) {
    case ForceMode::Force:
        rb.applyForce(toBt(f), rel);
        break;
    case ForceMode::Acceleration:
        rb.applyForce(toBt(f * b->mass), rel);
        break;
    case ForceMode::Impulse:
        rb.applyImpulse(toBt(f), rel);
        break;
    case ForceMode::VelocityChange:
        // Scaling by mass makes the centre's velocity change equal f: with mass 2 and f = (3, 0,
        // 0), an impulse of 6 adds 3. The spin it causes still depends on the inertia.
        rb.applyImpulse(toBt(f * b->mass), rel);
        break;
    }
    rb.activate(true);
}

void PhysicsWorld::addTorque(BodyId id, Vec3 t, ForceMode mode) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b || refuseForce(*impl_, *b, "torque", t) || b->isKinematic)
        return;
    btRigidBody& rb = *b->rb;
    switch (mode) {
    case ForceMode::Force:
        rb.applyTorque(toBt(t));
        break;
    case ForceMode::Acceleration:
        // A torque that gives this angular acceleration whatever the inertia.
        rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * toBt(t));
        break;
    case ForceMode::Impulse:
        rb.applyTorqueImpulse(toBt(t));
        break;
    case ForceMode::VelocityChange:
        // As in addForce, setting the velocity bypasses Bullet's factor, so it is applied by hand.
        rb.setAngularVelocity(rb.getAngularVelocity() + toBt(t) * rb.getAngularFactor());
        break;
    }
    rb.activate(true);
}

// Turns the torque from the body's axes to world axes and leaves the rest to addTorque, including
// the kinematic test. Checking before the turn makes the warning show the caller's own vector.
void PhysicsWorld::addRelativeTorque(BodyId id, Vec3 t, ForceMode mode) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b || refuseForce(*impl_, *b, "torque", t))
        return;
    addTorque(id, fromBt(b->rb->getWorldTransform().getRotation()) * t, mode);
}

bool PhysicsWorld::isSleeping(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b && b->rb->getActivationState() == ISLAND_SLEEPING;
}
void PhysicsWorld::wakeUp(BodyId id) {
    if (BodyRec* b = impl_->bodyRec(id))
        b->rb->activate(true);
}
void PhysicsWorld::sleep(BodyId id) {
    BodyRec* b = impl_->bodyRec(id);
    if (!b || b->isKinematic || b->vehicle != kNone)
        return;
    // Velocities are cleared so that the body does not carry on with its old motion when it wakes.
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->setActivationState(ISLAND_SLEEPING);
}

void* PhysicsWorld::bodyUser(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b ? b->user : nullptr;
}
void PhysicsWorld::setBodyUser(BodyId id, void* user) {
    if (BodyRec* b = impl_->bodyRec(id))
        b->user = user;
}
// The reference is to the record's own list, which destroyBody empties; copy it before destroying
// the body while going through its shapes.
const std::vector<ShapeId>& PhysicsWorld::bodyShapes(BodyId id) const {
    const BodyRec* b = impl_->bodyRec(id);
    return b ? b->shapes : impl_->noShapes;
}

} // namespace engine
