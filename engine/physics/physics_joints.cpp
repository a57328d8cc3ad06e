// Joints (hinge, cone-twist) and ray-cast vehicles of the physics world.
#include "engine/physics/physics_internal.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace physics_detail {

// Wheel rays go through the world's own ray query: solids only, never the chassis.
class VehicleRaycaster : public btVehicleRaycaster {
public:
    // Keeps the slot and looks the record up on every cast, because createVehicle can grow the
    // vehicles vector and move its records.
    VehicleRaycaster(PhysicsWorld::Impl& w, std::uint32_t vehicleSlot) : w_(w), slot_(vehicleSlot) {}

    // The vehicle calls this for a wheel's suspension ray. Null means no ground; otherwise the
    // result is filled with world-space point, normal and fraction, and the shape is noted for
    // wheelState.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        VehicleRec& v = w_.vehicles[slot_];
        const int wheel = wheelOf(v, from);
        const Vec3 o = fromBt(from);
        const Vec3 delta = fromBt(to) - o;
        const float length = glm::length(delta);
        // Cleared ahead of the early returns, so a wheel that finds no ground does not keep the
        // shape of an earlier cast.
        if (wheel >= 0)
            v.groundShapes[static_cast<std::size_t>(wheel)] = {};
        // A ray of no length has no direction, and the division by length below would give
        // non-finite numbers.
        if (length <= 1e-6f)
            return nullptr;
        QueryFilter f;
        // A mask set by the caller wins even when it is 0; without one, the wheels roll on what
        // the chassis itself collides with.
        f.layerMask = v.groundMaskSet ? v.groundMask : chassisMask(v);
        f.hitTriggers = false;
        f.solidsOnly = true;
        // The wheel rays can start inside the chassis, so its shapes must be left out or the car
        // would stand on itself.
        f.excludeBody = v.body;
        const auto hit = w_.raycastInternal(o, delta / length, length, f);
        if (!hit)
            return nullptr;
        const RayHit& h = *hit;
        result.m_hitPointInWorld = toBt(h.point);
        result.m_hitNormalInWorld = toBt(h.normal);
        // The backend wants a share of the ray, not a distance: a hit at 0.6 on a ray of length
        // 0.8 gives 0.75.
        result.m_distFraction = h.distance / length;
        if (wheel >= 0)
            v.groundShapes[static_cast<std::size_t>(wheel)] = h.shape;
        // A shape attached to a body answers with that body's rigid body, a shape without one with
        // its own collision object.
        const ShapeRec& s = w_.shapes[h.shape.index];
        if (s.body != kNone)
            return w_.bodies[s.body].rb.get();
        return s.object.get();
    }

private:
    // The vehicle casts each wheel's ray from that wheel's hard point.
    static int wheelOf(VehicleRec& v, const btVector3& from) {
        // The address is compared as well as the value, since the vehicle may pass the hard point
        // itself by reference. With no match the result is -1, and castRay still casts but records
        // no ground shape.
        for (int i = 0; i < v.vehicle->getNumWheels(); ++i) {
            const btVector3& hard = v.vehicle->getWheelInfo(i).m_raycastInfo.m_hardPointWS;
            if (&hard == &from || hard == from)
                return i;
        }
        return -1;
    }
    // Joins the collision rows of the layers of all the chassis' shapes: rows 0011 and 0100 give
    // 0111.
    std::uint32_t chassisMask(const VehicleRec& v) const {
        std::uint32_t mask = 0;
        for (std::uint32_t child : w_.bodies[v.body].childShapes)
            mask |= w_.matrix[static_cast<std::size_t>(w_.shapes[child].layer)];
        // A chassis without shapes, or whose layers collide with nothing, falls back to the row of
        // layer 0.
        return mask ? mask : w_.matrix[0];
    }

    PhysicsWorld::Impl& w_;
    std::uint32_t slot_;
};

// These are defaulted here, where the vehicle and ray caster types are complete, as the owning
// pointers need in order to delete what they hold.
VehicleRec::VehicleRec() = default;
VehicleRec::VehicleRec(VehicleRec&&) noexcept = default;
VehicleRec& VehicleRec::operator=(VehicleRec&&) noexcept = default;
VehicleRec::~VehicleRec() = default;

namespace {

// A rotation whose first column is x and second as close to y as x allows.
Quat basis(Vec3 x, Vec3 y) {
    // x must not be zero; the joint functions get there by way of checkJoint, which refuses a zero
    // axis.
    x = glm::normalize(x);
    y = y - x * glm::dot(x, y);
    if (glm::length(y) < 1e-4f) {
        y = std::abs(x.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        y = y - x * glm::dot(x, y);
    }
    y = glm::normalize(y);
    // Taking z as the cross product keeps the matrix right-handed, a pure rotation that a
    // quaternion can hold.
    const Vec3 z = glm::cross(x, y);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

} // namespace
} // namespace physics_detail

using namespace physics_detail;

// j must be an element of the joints vector, not a copy, because its slot is found from its
// address.
void PhysicsWorld::Impl::destroyJointRec(JointRec& j) {
    // The world holds a plain pointer to the constraint, so it has to let go before the constraint
    // is deleted.
    if (j.constraint)
        world->removeConstraint(j.constraint.get());
    j.constraint.reset();
    // The record stays in place with its old generation. Ids to it fail on alive now, and on the
    // generation once storeJoint hands the slot out again.
    j.alive = false;
    freeJoints.push_back(static_cast<std::uint32_t>(&j - joints.data()));
}

// Takes the vehicle out of the world, unlinks it from its chassis and frees its slot. As with
// joints, v must be an element of the vehicles vector.
void PhysicsWorld::Impl::destroyVehicleRec(VehicleRec& v) {
    if (v.vehicle)
        world->removeVehicle(v.vehicle.get());
    if (v.body < bodies.size() && bodies[v.body].alive) {
        // The link is cleared before applyMassAndFlags runs, just as createVehicle sets it before
        // the same call, so the body is set up for the state it is then in.
        bodies[v.body].vehicle = kNone;
        applyMassAndFlags(bodies[v.body]);
    }
    // The vehicle refers to the ray caster by plain pointer, so the vehicle goes first.
    v.vehicle.reset();
    v.raycaster.reset();
    v.alive = false;
    freeVehicles.push_back(static_cast<std::uint32_t>(&v - vehicles.data()));
}

// Removes what refers to a body's rigid body. It has to run while that rigid body still exists,
// since constraints and vehicles point straight at it.
void PhysicsWorld::Impl::destroyBodyLinks(std::uint32_t bodySlot) {
    // destroyJointRec marks records and adds to the free list but does not resize joints, so the
    // loop's references stay valid.
    for (auto& j : joints)
        if (j.alive && (j.bodyA == bodySlot || j.bodyB == bodySlot))
            destroyJointRec(j);
    if (bodies[bodySlot].vehicle != kNone)
        destroyVehicleRec(vehicles[bodies[bodySlot].vehicle]);
}

namespace {

// One and the same frame written twice, once for each side; the constraint then works to keep the
// two together.
struct JointFrames {
    btTransform inA;
    btTransform inB;
};

// The joint's frame at its anchor, expressed in each body's centre-of-mass frame; the
// bodies' present poses are the joint's rest pose.
JointFrames jointFrames(const PhysicsWorld::Impl& w, const BodyRec& a, const BodyRec* b, Vec3 anchor,
                        const Quat& axes) {
    // The anchor is given in the body's own frame, while the backend measures from the centre of
    // mass. With anchor (0,1,0) and centre (0,0.25,0), inA sits at (0,0.75,0).
    const RigidTransform local{anchor, axes};
    const RigidTransform inA = compose(translation(-a.centerOfMass), local);
    const RigidTransform world = compose(w.bodyFrame(a), local);
    // Without a second body the world frame itself is the answer. With one, its rigid body
    // transform is already at the centre of mass, so no further shift is needed.
    RigidTransform inB = world;
    if (b)
        inB = compose(inverse(fromBt(b->rb->getWorldTransform())), world);
    return {toBt(inA), toBt(inB)};
}

// Shared by both joint kinds, whose descriptions use the same field names. On success a is set,
// and b is null when the joint is tied to the world; on failure a warning is given and nothing has
// been created.
template <class Desc>
bool checkJoint(PhysicsWorld::Impl& w, const Desc& d, const char* kind, BodyRec*& a, BodyRec*& b) {
    a = w.bodyRec(d.body);
    b = nullptr;
    if (!a) {
        w.warn(std::string(kind) + " joint: its body does not exist; the joint is not made");
        return false;
    }
    if (d.connected) {
        b = w.bodyRec(d.connected);
        if (!b || b == a) {
            w.warn(std::string(kind) + " joint on " + quoted(a->name) +
                   ": the connected body does not exist or is the body itself; the joint is not made");
            return false;
        }
    }
    // The axis is normalized by the callers, so a length near zero has to be turned away here.
    if (!isFinite(d.anchor) || !isFinite(d.axis) || glm::length(d.axis) < 1e-6f) {
        w.warn(std::string(kind) + " joint on " + quoted(a->name) +
               ": anchor or axis is not finite or the axis is zero; the joint is not made");
        return false;
    }
    return true;
}

// Takes ownership of the finished constraint, gives it a free or new slot and puts it into the
// world.
JointId storeJoint(PhysicsWorld::Impl& w, std::unique_ptr<btTypedConstraint> c, std::uint32_t a,
                   std::uint32_t b, bool hinge, bool enableCollision) {
    std::uint32_t slot;
    if (!w.freeJoints.empty()) {
        slot = w.freeJoints.back();
        w.freeJoints.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(w.joints.size());
        // Growing the vector may move the records, so the reference to the record is taken after
        // this. The constraints live on the heap and keep their addresses.
        w.joints.emplace_back();
    }
    JointRec& j = w.joints[slot];
    // The counter is shared with vehicles and a fresh value is drawn for each use of a slot.
    // Generation 0 is kept for empty ids.
    j.generation = w.nextGeneration++;
    j.alive = true;
    j.bodyA = a;
    j.bodyB = b;
    j.hinge = hinge;
    j.disableCollision = !enableCollision;
    j.constraint = std::move(c);
    // The second argument turns collision between the joined bodies off, hence the flag is the
    // reverse of enableCollision.
    w.world->addConstraint(j.constraint.get(), j.disableCollision);
    // A sleeping body would not react to its new joint until something else woke it.
    w.bodies[a].rb->activate(true);
    return {slot, j.generation};
}

} // namespace

JointId PhysicsWorld::createHinge(const HingeDesc& d) {
    Impl& w = *impl_;
    BodyRec *a = nullptr, *b = nullptr;
    if (!checkJoint(w, d, "hinge", a, b))
        return {};
    // Limits are checked only when in use. Equal limits pass, which pins the hinge to a single
    // angle.
    if (d.useLimits &&
        (!std::isfinite(d.minAngle) || !std::isfinite(d.maxAngle) || d.minAngle > d.maxAngle)) {
        w.warn("hinge joint on " + quoted(a->name) + ": limits " + std::to_string(d.minAngle) + ".." +
               std::to_string(d.maxAngle) + " are not an ordered range; the joint is not made");
        return {};
    }
    // The hinge turns about its frame's z axis.
    const Vec3 axis = glm::normalize(d.axis);
    // Picks a world axis that is not close to parallel with the hinge axis, so that a usable
    // perpendicular is left after the projection.
    const Vec3 side = std::abs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    // With x = side and y = axis × side, basis yields z = axis. For axis (1,0,0), x is (0,1,0), y
    // is (0,0,1) and z comes out as (1,0,0).
    const Quat zBasis = basis(side - axis * glm::dot(side, axis), glm::cross(axis, side));
    const JointFrames f = jointFrames(w, *a, b, d.anchor, zBasis);
    // Fixed to the world: the backend's shared fixed body, whose frame is the world's.
    btRigidBody& other = b ? *b->rb : btTypedConstraint::getFixedBody();
    // The constraint keeps references to both rigid bodies, which is why destroyBodyLinks must
    // drop it before either body goes.
    auto c = std::make_unique<btHingeConstraint>(*a->rb, other, f.inA, f.inB);
    if (d.useLimits)
        c->setLimit(d.minAngle * kDeg2Rad, d.maxAngle * kDeg2Rad);
    const auto slotA = static_cast<std::uint32_t>(a - w.bodies.data());
    // kNone marks the world side and matches no body slot when destroyBodyLinks looks for joints.
    const std::uint32_t slotB = b ? static_cast<std::uint32_t>(b - w.bodies.data()) : kNone;
    return storeJoint(w, std::move(c), slotA, slotB, true, d.enableCollision);
}

JointId PhysicsWorld::createConeTwist(const ConeTwistDesc& d) {
    Impl& w = *impl_;
    BodyRec *a = nullptr, *b = nullptr;
    if (!checkJoint(w, d, "cone-twist", a, b))
        return {};
    const float limits[] = {d.lowTwistLimit, d.highTwistLimit, d.swing1Limit, d.swing2Limit};
    for (float l : limits)
        if (!std::isfinite(l)) {
            w.warn("cone-twist joint on " + quoted(a->name) +
                   ": a limit is not finite; the joint is not made");
            return {};
        }
    if (!isFinite(d.swingAxis)) {
        w.warn("cone-twist joint on " + quoted(a->name) +
               ": swing axis is not finite; the joint is not made");
        return {};
    }
    // Twist limits in the wrong order are swapped here, whereas createHinge refuses them.
    const float low = std::min(d.lowTwistLimit, d.highTwistLimit);
    const float high = std::max(d.lowTwistLimit, d.highTwistLimit);
    // The backend's twist limit is symmetric: centre it on the authored range by turning
    // the body's frame about the twist axis by the range's middle.
    const float middle = 0.5f * (low + high);
    // x is the twist axis and y the swing axis made perpendicular to it. A swing axis that is zero
    // or parallel to the twist axis is replaced inside basis.
    const Quat axes = basis(d.axis, d.swingAxis);
    JointFrames f = jointFrames(w, *a, b, d.anchor, axes);
    // Multiplying on the right turns about the frame's own x. Limits of -20 and 70 have their
    // middle at 25, so the frame turns by -25 degrees and the symmetric limit becomes 45.
    f.inA.setBasis(f.inA.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), -middle * kDeg2Rad)));
    btRigidBody& other = b ? *b->rb : btTypedConstraint::getFixedBody();
    auto c = std::make_unique<btConeTwistConstraint>(*a->rb, other, f.inA, f.inB);
    // Backend swing 1 turns about the frame's z axis, swing 2 about its y (our swing axis).
    c->setLimit(std::abs(d.swing2Limit) * kDeg2Rad, std::abs(d.swing1Limit) * kDeg2Rad,
                0.5f * (high - low) * kDeg2Rad);
    const auto slotA = static_cast<std::uint32_t>(a - w.bodies.data());
    const std::uint32_t slotB = b ? static_cast<std::uint32_t>(b - w.bodies.data()) : kNone;
    return storeJoint(w, std::move(c), slotA, slotB, false, d.enableCollision);
}

// An empty, stale or out-of-range id is ignored. If slot 3 is reused with generation 9, an old id
// with generation 7 does nothing.
void PhysicsWorld::destroyJoint(JointId id) {
    Impl& w = *impl_;
    if (id.generation == 0 || id.index >= w.joints.size())
        return;
    JointRec& j = w.joints[id.index];
    if (j.alive && j.generation == id.generation)
        w.destroyJointRec(j);
}

bool PhysicsWorld::isValid(JointId id) const {
    const Impl& w = *impl_;
    return id.generation != 0 && id.index < w.joints.size() && w.joints[id.index].alive &&
           w.joints[id.index].generation == id.generation;
}

float PhysicsWorld::hingeAngle(JointId id) const {
    // The hinge flag guards the cast below: a cone-twist constraint read as a hinge would be
    // undefined behaviour.
    if (!isValid(id) || !impl_->joints[id.index].hinge)
        return 0.0f;
    return float(static_cast<btHingeConstraint*>(impl_->joints[id.index].constraint.get())->getHingeAngle()) *
           kRad2Deg;
}

// Vehicles.

namespace {

// Turns an id into its record, or null if the id is empty, out of range or from an earlier use of
// the slot. The pointer holds until vehicles next grows.
VehicleRec* vehicleRec(PhysicsWorld::Impl& w, VehicleId id) {
    if (id.generation == 0 || id.index >= w.vehicles.size())
        return nullptr;
    VehicleRec& v = w.vehicles[id.index];
    return v.alive && v.generation == id.generation ? &v : nullptr;
}

// Setters pass the result of vehicleRec unchecked: a null vehicle fails silently, a bad wheel
// index or a non-finite value fails with a warning.
bool wheelOk(PhysicsWorld::Impl& w, VehicleRec* v, int wheel, float value, const char* what) {
    if (!v)
        return false;
    if (wheel < 0 || wheel >= v->vehicle->getNumWheels()) {
        w.warn(std::string("vehicle on ") + quoted(w.bodies[v->body].name) + ": no wheel " +
               std::to_string(wheel) + " for the " + what);
        return false;
    }
    if (!std::isfinite(value)) {
        w.warn(std::string("vehicle on ") + quoted(w.bodies[v->body].name) + ": " + what + " " +
               std::to_string(value) + " is not finite; refused");
        return false;
    }
    return true;
}

} // namespace

VehicleId PhysicsWorld::createVehicle(BodyId chassis) {
    Impl& w = *impl_;
    BodyRec* b = w.bodyRec(chassis);
    if (!b) {
        w.warn("vehicle: its chassis body does not exist; the vehicle is not made");
        return {};
    }
    // A body record has room for one vehicle slot, so a second vehicle would overwrite the link to
    // the first.
    if (b->vehicle != kNone) {
        w.warn("vehicle on " + quoted(b->name) +
               ": the body already carries a vehicle; the vehicle is not made");
        return {};
    }
    std::uint32_t slot;
    if (!w.freeVehicles.empty()) {
        slot = w.freeVehicles.back();
        w.freeVehicles.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(w.vehicles.size());
        w.vehicles.emplace_back();
    }
    VehicleRec& v = w.vehicles[slot];
    // A reused slot still holds the wheel lists and ground mask of its last vehicle. addWheel
    // appends to those lists, so they must start empty to match the wheel numbers.
    v = VehicleRec();
    v.generation = w.nextGeneration++;
    v.alive = true;
    v.body = chassis.index;
    // Made before the vehicle, which is given a plain pointer to it.
    v.raycaster = std::make_unique<VehicleRaycaster>(w, slot);
    btRaycastVehicle::btVehicleTuning tuning;
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, b->rb.get(), v.raycaster.get());
    // Right is x, up is y and forward is z; forwardSpeed reads column 2 to match.
    v.vehicle->setCoordinateSystem(0, 1, 2);
    w.world->addVehicle(v.vehicle.get());
    b->vehicle = slot;
    w.applyMassAndFlags(*b);
    return {slot, v.generation};
}

void PhysicsWorld::destroyVehicle(VehicleId id) {
    if (VehicleRec* v = vehicleRec(*impl_, id))
        impl_->destroyVehicleRec(*v);
}

bool PhysicsWorld::isValid(VehicleId id) const {
    return vehicleRec(*impl_, id) != nullptr;
}

// Returns the new wheel's index, or -1 if refused. groundShapes, brakes and restBases each gain
// one entry here and share that index with the backend's wheels.
int PhysicsWorld::addWheel(VehicleId id, const WheelDesc& d) {
    Impl& w = *impl_;
    VehicleRec* v = vehicleRec(w, id);
    if (!v)
        return -1;
    const BodyRec& b = w.bodies[v->body];
    const float values[] = {d.suspensionRestLength, d.maxSuspensionTravel, d.radius,
                            d.suspensionStiffness,  d.dampingCompression,  d.dampingRelaxation,
                            d.frictionSlip,         d.rollInfluence,       d.maxSuspensionForce};
    bool ok = isFinite(d.connectionPoint) && isFinite(d.direction) && isFinite(d.axle) &&
              glm::length(d.direction) > 1e-6f && glm::length(d.axle) > 1e-6f;
    for (float x : values)
        ok = ok && std::isfinite(x);
    if (!ok || d.radius <= 0 || d.suspensionRestLength < 0 || d.maxSuspensionTravel < 0) {
        w.warn("vehicle on " + quoted(b.name) +
               ": a wheel with a non-finite value, a zero direction or a radius that is not positive; the "
               "wheel is "
               "not added");
        return -1;
    }
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = d.suspensionStiffness;
    tuning.m_suspensionCompression = d.dampingCompression;
    tuning.m_suspensionDamping = d.dampingRelaxation;
    // The backend takes travel in centimetres: 0.3 becomes 30.
    tuning.m_maxSuspensionTravelCm = d.maxSuspensionTravel * 100.0f;
    tuning.m_frictionSlip = d.frictionSlip;
    tuning.m_maxSuspensionForce = d.maxSuspensionForce;
    // Connection points are given in the body's frame and moved to the centre of mass, as joint
    // anchors are.
    btWheelInfo& wheel = v->vehicle->addWheel(toBt(d.connectionPoint - b.centerOfMass),
                                              toBt(glm::normalize(d.direction)), toBt(glm::normalize(d.axle)),
                                              d.suspensionRestLength, d.radius, tuning, d.isFront);
    wheel.m_rollInfluence = d.rollInfluence;
    v->groundShapes.emplace_back();
    v->brakes.push_back(0.0f);
    // The backend turns wheels in a frame of (axle reversed, forward, up); readers get the
    // chassis' axes instead, so an unturned wheel reads as the chassis' rotation.
    const Vec3 right = -glm::normalize(d.axle);
    const Vec3 up = -glm::normalize(d.direction);
    // For direction (0,-1,0) and axle (-1,0,0) the columns are (1,0,0), (0,0,-1) and (0,1,0).
    // wheelState multiplies by the inverse of this rotation.
    v->restBases.push_back(glm::normalize(glm::quat_cast(glm::mat3(right, glm::cross(up, right), up))));
    // Sets the springs to their rest length, those of wheels added earlier included.
    v->vehicle->resetSuspension();
    return v->vehicle->getNumWheels() - 1;
}

int PhysicsWorld::wheelCount(VehicleId id) const {
    VehicleRec* v = vehicleRec(*impl_, id);
    return v ? v->vehicle->getNumWheels() : 0;
}

void PhysicsWorld::setEngineForce(VehicleId id, int wheel, float force) {
    VehicleRec* v = vehicleRec(*impl_, id);
    if (wheelOk(*impl_, v, wheel, force, "engine force"))
        v->vehicle->applyEngineForce(force, wheel);
}

// Only the size of the force counts, so the sign is dropped. The value is kept in the record
// rather than given to the backend here.
void PhysicsWorld::setBrake(VehicleId id, int wheel, float force) {
    VehicleRec* v = vehicleRec(*impl_, id);
    if (wheelOk(*impl_, v, wheel, force, "brake"))
        v->brakes[static_cast<std::size_t>(wheel)] = std::abs(force); // applied per step as an impulse
}

void PhysicsWorld::setSteering(VehicleId id, int wheel, float degrees) {
    VehicleRec* v = vehicleRec(*impl_, id);
    if (wheelOk(*impl_, v, wheel, degrees, "steering"))
        v->vehicle->setSteeringValue(degrees * kDeg2Rad, wheel);
}

void PhysicsWorld::setFrictionSlip(VehicleId id, int wheel, float frictionSlip) {
    VehicleRec* v = vehicleRec(*impl_, id);
    if (wheelOk(*impl_, v, wheel, frictionSlip, "friction slip"))
        v->vehicle->getWheelInfo(wheel).m_frictionSlip = std::max(0.0f, frictionSlip);
}

// An unknown vehicle or wheel gives a default state without a warning. Angles come out in degrees;
// for rpm, a turn of 0.2 radians in a step of 0.02 s is 10 radians per second, about 95.5.
WheelState PhysicsWorld::wheelState(VehicleId id, int wheel) const {
    WheelState s;
    VehicleRec* v = vehicleRec(*impl_, id);
    if (!v || wheel < 0 || wheel >= v->vehicle->getNumWheels())
        return s;
    // The first read after the poses go stale refreshes all wheels, because the flag covers the
    // whole vehicle; later reads skip the work.
    if (v->posesStale) {
        // Wheel poses after the last step; refreshing them clears the contact flag the step found.
        for (int i = 0; i < v->vehicle->getNumWheels(); ++i) {
            btWheelInfo& w = v->vehicle->getWheelInfo(i);
            const bool inContact = w.m_raycastInfo.m_isInContact;
            v->vehicle->updateWheelTransform(i, true);
            w.m_raycastInfo.m_isInContact = inContact;
        }
        v->posesStale = false;
    }
    const btWheelInfo& info = v->vehicle->getWheelInfo(wheel);
    s.inContact = info.m_raycastInfo.m_isInContact;
    s.contactPoint = fromBt(info.m_raycastInfo.m_contactPointWS);
    s.contactNormal = fromBt(info.m_raycastInfo.m_contactNormalWS);
    // Without contact the shape is left empty, whatever the last cast recorded.
    s.groundShape = s.inContact ? v->groundShapes[static_cast<std::size_t>(wheel)] : ShapeId{};
    s.suspensionLength = float(info.m_raycastInfo.m_suspensionLength);
    s.spin = float(info.m_rotation) * kRad2Deg;
    // The vehicle turns each wheel by this much per step.
    s.rpm = float(info.m_deltaRotation) / impl_->lastDt * 60.0f / (2.0f * 3.14159265f);
    s.skid = float(info.m_skidInfo);
    s.steering = float(info.m_steering) * kRad2Deg;
    s.pose = fromBt(info.m_worldTransform);
    // An unturned wheel has rotation chassis × rest basis, and multiplying by the inverse rest
    // basis leaves just the chassis' rotation.
    s.pose.rotation =
        glm::normalize(s.pose.rotation * glm::conjugate(v->restBases[static_cast<std::size_t>(wheel)]));
    return s;
}

// Signed speed along the chassis' z axis: an unrotated chassis moving at (0,0,-3) reads -3. An
// unknown vehicle reads 0.
float PhysicsWorld::forwardSpeed(VehicleId id) const {
    VehicleRec* v = vehicleRec(*impl_, id);
    if (!v)
        return 0.0f;
    const btRigidBody& rb = *impl_->bodies[v->body].rb;
    const btVector3 forward = rb.getWorldTransform().getBasis().getColumn(2);
    return float(rb.getLinearVelocity().dot(forward));
}

void PhysicsWorld::setWheelGroundMask(VehicleId id, std::uint32_t mask) {
    if (VehicleRec* v = vehicleRec(*impl_, id)) {
        v->groundMask = mask;
        // The separate flag lets a mask of 0 mean no ground at all instead of the chassis'
        // default.
        v->groundMaskSet = true;
    }
}

} // namespace engine
