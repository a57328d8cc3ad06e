// The physics world: rigid bodies, collision shapes, joints and ray-cast vehicles stepped
// at a fixed step, with ray and overlap queries and trigger and collision events.
// Backed by Bullet, which stays behind this interface.
//
// Bodies and shapes. A body is a frame that moves (dynamic or kinematic); shapes attach to
// a body at a placement in the body's frame, or stand alone as static shapes placed in the
// world. A body's frame is its owner's frame; `centerOfMass` is an offset inside it.
//
// Determinism. One step advances exactly the step length given to step(); nothing depends
// on wall time or on addresses. Results come in documented orders:
//   - overlaps: the order in which the shapes were created;
//   - ray casts (all hits): nearest first, equal distances in creation order;
//   - contact events of a step: every exit, then every enter; trigger pairs before
//     collision pairs; each group ordered by (first shape, second shape) creation order.
//
// Queries see every change at once (a shape made, moved or switched off), not only after
// the next step. Rays do not hit a solid shape they start inside; both faces of a mesh's
// triangles are hit, with the normal facing the ray. Freezes are along world axes.
//
// Pairs. A trigger pair is a trigger shape overlapping another enabled shape (trigger or
// not) whose layers collide, on different bodies, with at least one side on a body.
// A collision pair is two solid shapes in contact with at least one on a dynamic body.
// Each pair gives one enter and one exit. Disabling, destroying, re-layering or
// re-flagging a shape ends its pairs at once: the exits are queued before the call returns.
//
// Bad input (degenerate sizes, empty meshes, non-finite values) is refused with one log
// line naming the owner; the shape or body is not made, or the value is not taken.
#pragma once

#include "engine/physics/physics_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Where warnings about bad input go; by default standard error.
    void setLogSink(std::function<void(std::string_view)> sink);

    // World settings.
    void setGravity(Vec3 g);
    Vec3 gravity() const;
    // Which layers a layer collides with: bit b of mask(a). Symmetric by construction:
    // setting (a, b) also sets (b, a).
    void setLayersCollide(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;
    std::uint32_t collisionMask(int layer) const;
    // What TriggerHandling::Default means for queries (true: triggers are hit).
    void setQueriesHitTriggers(bool hit);
    bool queriesHitTriggers() const;

    // One simulation step of dt seconds, then the step's contact events are queued.
    void step(float dt);
    std::uint64_t stepCount() const;

    // Bodies.
    BodyId createBody(const BodyDesc& desc);
    // The body's shapes stay, as static shapes where they are; its joints and vehicle go.
    void destroyBody(BodyId body);
    bool isValid(BodyId body) const;

    RigidTransform bodyPose(BodyId body) const;
    // Teleports the body (velocities kept). A kinematic body given a new pose this way
    // reaches it in the next step with the velocity that takes it there, so it pushes
    // what is in its way; teleportKinematic jumps without that velocity.
    void setBodyPose(BodyId body, const RigidTransform& pose);
    void teleportKinematic(BodyId body, const RigidTransform& pose);

    Vec3 velocity(BodyId body) const;
    void setVelocity(BodyId body, Vec3 v);
    Vec3 angularVelocity(BodyId body) const; // radians per second, world axes
    void setAngularVelocity(BodyId body, Vec3 w);
    // Velocity of the body's material at a world point.
    Vec3 pointVelocity(BodyId body, Vec3 worldPoint) const;

    float mass(BodyId body) const;
    void setMass(BodyId body, float mass);
    bool useGravity(BodyId body) const;
    void setUseGravity(BodyId body, bool use);
    bool isKinematic(BodyId body) const;
    void setKinematic(BodyId body, bool kinematic);
    Freeze constraints(BodyId body) const;
    void setConstraints(BodyId body, Freeze constraints);
    void setDrag(BodyId body, float drag, float angularDrag);
    Vec3 centerOfMass(BodyId body) const;
    void setCenterOfMass(BodyId body, Vec3 localCenter);

    // Forces act on the centre of mass. Kinematic bodies ignore them.
    void addForce(BodyId body, Vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(BodyId body, Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(BodyId body, Vec3 torque, ForceMode mode = ForceMode::Force);
    // Torque given in the body's own axes.
    void addRelativeTorque(BodyId body, Vec3 torque, ForceMode mode = ForceMode::Force);

    bool isSleeping(BodyId body) const;
    void wakeUp(BodyId body);
    void sleep(BodyId body);

    void* bodyUser(BodyId body) const;
    void setBodyUser(BodyId body, void* user);
    const std::vector<ShapeId>& bodyShapes(BodyId body) const;

    // Shapes. Invalid ShapeId when the description is refused.
    ShapeId createShape(const ShapeDesc& desc, BodyId body, const RigidTransform& local);
    ShapeId createStaticShape(const ShapeDesc& desc, const RigidTransform& world);
    void destroyShape(ShapeId shape);
    bool isValid(ShapeId shape) const;

    // Moves a shape: relative to its body's frame when attached, in the world when static.
    void setShapePlacement(ShapeId shape, const RigidTransform& placement);
    RigidTransform shapePlacement(ShapeId shape) const;
    // World pose of the shape's frame (before its centre offset).
    RigidTransform shapeWorldPose(ShapeId shape) const;
    // World-space bounds of the shape.
    void shapeBounds(ShapeId shape, Vec3& lo, Vec3& hi) const;
    // Attaches to a body (placement relative to its frame) or, with an invalid body, makes
    // the shape static at the given world placement.
    void attachShape(ShapeId shape, BodyId body, const RigidTransform& placement);
    BodyId shapeBody(ShapeId shape) const;

    // Changes geometry; refused (and logged) when degenerate. Type and mesh stay.
    bool setShapeGeometry(ShapeId shape, const ShapeDesc& geometry);
    ShapeType shapeType(ShapeId shape) const;
    bool isTrigger(ShapeId shape) const;
    void setTrigger(ShapeId shape, bool trigger);
    bool isEnabled(ShapeId shape) const;
    void setEnabled(ShapeId shape, bool enabled);
    int layer(ShapeId shape) const;
    void setLayer(ShapeId shape, int layer);
    void* shapeUser(ShapeId shape) const;
    void setShapeUser(ShapeId shape, void* user);
    // Creation order number; smaller was created earlier.
    std::uint64_t creationOrder(ShapeId shape) const;

    // Queries. Directions need not be unit length; maxDistance may be infinite.
    std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                  std::uint32_t layerMask = kDefaultRaycastLayers,
                                  TriggerHandling triggers = TriggerHandling::Default) const;
    void raycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                    TriggerHandling triggers, std::vector<RayHit>& out) const;
    void overlapSphere(Vec3 center, float radius, std::uint32_t layerMask, TriggerHandling triggers,
                       std::vector<ShapeId>& out) const;
    void overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, std::uint32_t layerMask,
                    TriggerHandling triggers, std::vector<ShapeId>& out) const;

    // Contact events, oldest first. Events of a step are queued by step(); ends of pairs
    // caused by changes to shapes are queued when the change is made.
    bool hasEvents() const;
    std::optional<ContactEvent> popEvent();
    // The same into `into`, whose storage the queue keeps for a later event (no allocation in
    // a steady stream of events). False when there is none.
    bool popEvent(ContactEvent& into);
    // Takes out, in order, the queued events that involve the shape (used before the
    // shape's owner goes away, so that its last events can still name it).
    void takeEventsInvolving(ShapeId shape, std::vector<ContactEvent>& out);
    // Ends the shape's pairs now, queueing their exits, and leaves the shape as it is; the
    // pairs begin again at the next step if they still touch.
    void endPairs(ShapeId shape);

    // Joints.
    JointId createHinge(const HingeDesc& desc);
    JointId createConeTwist(const ConeTwistDesc& desc);
    void destroyJoint(JointId joint);
    bool isValid(JointId joint) const;
    float hingeAngle(JointId joint) const; // degrees

    // Ray-cast vehicles on a dynamic chassis body. Forward is the chassis +Z, up +Y.
    VehicleId createVehicle(BodyId chassis);
    void destroyVehicle(VehicleId vehicle);
    bool isValid(VehicleId vehicle) const;
    int addWheel(VehicleId vehicle, const WheelDesc& wheel); // the wheel's index, or -1
    int wheelCount(VehicleId vehicle) const;
    // Newtons at the wheel's contact: engine forward (negative backward), brake against
    // the rolling direction.
    void setEngineForce(VehicleId vehicle, int wheel, float force);
    void setBrake(VehicleId vehicle, int wheel, float force);
    void setSteering(VehicleId vehicle, int wheel, float degrees);
    // Changes a wheel's grip (WheelDesc::frictionSlip) from the next step on.
    void setFrictionSlip(VehicleId vehicle, int wheel, float frictionSlip);
    WheelState wheelState(VehicleId vehicle, int wheel) const;
    // Chassis velocity along its forward axis, metres per second.
    float forwardSpeed(VehicleId vehicle) const;
    // Layers the wheels stand on; by default those the chassis' layer collides with.
    void setWheelGroundMask(VehicleId vehicle, std::uint32_t mask);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
