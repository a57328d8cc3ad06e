// Value types of the physics world: handles, descriptions of bodies, shapes, joints and
// vehicles, query results and contact events. Plain structs in the engine's own math types;
// nothing here knows about the simulation backend.
//
// Units: metres, seconds, kilograms; forces in newtons. Angles given as values (joint
// limits, steering) are in degrees; angular velocities and torques are physical rates in
// radians per second and newton-metres, as the integrator sees them.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Handles are small values; a handle whose object was destroyed is simply no longer valid
// (calls with it do nothing and getters return defaults). Generation 0 never names anything.
template <class Tag> struct PhysicsHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const PhysicsHandle&, const PhysicsHandle&) = default;
};
using BodyId = PhysicsHandle<struct BodyTag>;
using ShapeId = PhysicsHandle<struct ShapeTag>;
using JointId = PhysicsHandle<struct JointTag>;
using VehicleId = PhysicsHandle<struct VehicleTag>;

// A rigid placement: position and rotation, no scale.
struct RigidTransform {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
};

enum class ShapeType { Box, Sphere, Capsule, Mesh };

// Axis of a capsule (the values authored scenes use: 0, 1, 2).
enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

enum class ForceMode {
    Force,          // newtons, spread over the next step, scaled by 1/mass
    Acceleration,   // metres per second squared over the next step, mass ignored
    Impulse,        // newton-seconds, at once, scaled by 1/mass
    VelocityChange, // metres per second, at once, mass ignored
};

// What a query does with trigger shapes. Default follows the world's setting, which is
// to hit them unless the project says otherwise.
enum class TriggerHandling { Default, Ignore, Collide };

// Per-axis freezes of a body, as bit flags with the values authored scenes use.
enum class Freeze : std::uint32_t {
    None = 0,
    PositionX = 2,
    PositionY = 4,
    PositionZ = 8,
    RotationX = 16,
    RotationY = 32,
    RotationZ = 64,
    Position = 14,
    Rotation = 112,
    All = 126,
};
constexpr Freeze operator|(Freeze a, Freeze b) {
    return static_cast<Freeze>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Freeze operator&(Freeze a, Freeze b) {
    return static_cast<Freeze>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr Freeze operator~(Freeze a) {
    return static_cast<Freeze>(~static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(Freeze::All));
}
constexpr bool any(Freeze f) {
    return static_cast<std::uint32_t>(f) != 0;
}

// Layer masks: bit n stands for layer n.
constexpr std::uint32_t kAllLayers = 0xffffffffu;
// Every layer but 2 ("Ignore Raycast"): what a ray uses when the caller names no mask.
constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);

struct BodyDesc {
    std::string name; // for log lines: the owner's path
    RigidTransform pose;
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    Freeze constraints = Freeze::None;
    float drag = 0.0f; // linear damping per second
    float angularDrag = 0.05f;
    Vec3 centerOfMass{0.0f}; // in the body's frame
    void* user = nullptr;
};

// Triangle soup of a static mesh shape: three indices per triangle.
struct MeshData {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
};

struct ShapeDesc {
    std::string name; // for log lines: the owner's path
    ShapeType type = ShapeType::Box;
    Vec3 center{0.0f};   // offset in the shape's frame
    Vec3 size{1.0f};     // box: full extents
    float radius = 0.5f; // sphere, capsule
    float height = 2.0f; // capsule: end to end, caps included
    CapsuleDirection direction = CapsuleDirection::Y;
    MeshData mesh; // mesh only
    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;
    void* user = nullptr;
};

struct RayHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    ShapeId shape;
    BodyId body; // invalid for a static shape
    void* shapeUser = nullptr;
    void* bodyUser = nullptr;
};

struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f}; // points from the second shape of the pair towards the first
    float separation = 0.0f;
};

enum class ContactEventType { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };

// One begin or end of contact between two shapes. `first` was created before `second`.
struct ContactEvent {
    ContactEventType type = ContactEventType::TriggerEnter;
    ShapeId first;
    ShapeId second;
    // Collisions only. Velocities are those of the bodies before the step that made the
    // contact; relativeVelocity is the second's velocity minus the first's.
    Vec3 relativeVelocity{0.0f};
    Vec3 impulse{0.0f}; // total impulse the solver applied, on the first
    std::vector<ContactPoint> contacts;
};

struct HingeDesc {
    BodyId body;
    BodyId connected;   // invalid: fixed to the world
    Vec3 anchor{0.0f};  // in the body's frame
    Vec3 axis{1, 0, 0}; // in the body's frame
    bool useLimits = false;
    float minAngle = 0.0f; // degrees
    float maxAngle = 0.0f;
    bool enableCollision = false;
};

// A ragdoll joint: twist about `axis`, swing within an elliptic cone about `swingAxis`
// (swing1) and about axis × swingAxis (swing2).
struct ConeTwistDesc {
    BodyId body;
    BodyId connected;
    Vec3 anchor{0.0f};
    Vec3 axis{1, 0, 0};
    Vec3 swingAxis{0, 1, 0};
    float lowTwistLimit = -20.0f; // degrees
    float highTwistLimit = 70.0f;
    float swing1Limit = 40.0f;
    float swing2Limit = 40.0f;
    bool enableCollision = false;
};

// Suspension stiffness and damping are per kilogram of chassis: the spring pushes with
// stiffness × compression × chassis mass, so one tuning suits light and heavy cars alike.
// Friction slip is the grip as a multiple of the wheel's load.
struct WheelDesc {
    Vec3 connectionPoint{0.0f}; // suspension top, in the chassis body's frame
    Vec3 direction{0, -1, 0};   // suspension travel direction, chassis frame
    Vec3 axle{-1, 0, 0};        // wheel axle, chassis frame
    float suspensionRestLength = 0.3f;
    float maxSuspensionTravel = 0.3f; // metres, either way of rest
    float radius = 0.4f;
    float suspensionStiffness = 20.0f;
    float dampingCompression = 2.3f;
    float dampingRelaxation = 4.4f;
    float frictionSlip = 1.5f;
    float rollInfluence = 0.1f;
    float maxSuspensionForce = 20000.0f;
    bool isFront = false;
};

struct WheelState {
    bool inContact = false;
    Vec3 contactPoint{0.0f};
    Vec3 contactNormal{0.0f};
    ShapeId groundShape;
    float suspensionLength = 0.0f;
    float spin = 0.0f; // degrees turned about the axle so far
    float rpm = 0.0f;
    float skid = 1.0f;     // 1: full grip, towards 0: sliding
    float steering = 0.0f; // degrees
    RigidTransform pose;   // wheel centre and rotation in the world
};

} // namespace engine
