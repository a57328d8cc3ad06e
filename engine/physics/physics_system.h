// The physics of the loaded scenes: one world for every scene, stepped in the engine's
// fixed-step phase, with the components (rigidbody.h, collider.h, joints.h,
// wheel_vehicle_body.h) as its scene-side face and `Physics` as the query facade.
//
// Each fixed step: transforms moved by code move their bodies and shapes; the world steps;
// dynamic bodies write their poses back to their transforms (parents before children);
// then trigger and collision callbacks go to the behaviours on each shape's own object and
// on its body's object, exits of a step before its enters. A shape that is disabled or
// destroyed ends its pairs at once, also from inside a callback, and the other side hears
// the exit while both still exist.
//
// Layers and the collision matrix come from the project settings (content/settings.json).
// Depends on engine/core, engine/reflect and engine/math.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref_list.h"
#include "engine/physics/physics_world.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Collider;
struct Collision;
class Rigidbody;
class Joint;
class WheelVehicleBody;

// A ray's hit on a collider.
struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; // the collider's body, if it has one
    Transform* transform() const;   // the collider's
};

class PhysicsSystem final : public Subsystem {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    int order() const override { return 0; }
    void fixedStep() override;
    void shutdown() override;

    PhysicsWorld& world() { return world_; }
    Engine& engine() { return engine_; }

    // Queries in component terms.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                                      TriggerHandling triggers);
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                       std::uint32_t layerMask, TriggerHandling triggers);
    std::vector<Collider*> overlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                                         TriggerHandling triggers);
    std::vector<Collider*> overlapBox(Vec3 center, Vec3 halfExtents, const Quat& rotation,
                                      std::uint32_t layerMask, TriggerHandling triggers);

    // Delivers queued contact events (not from inside another delivery: the outer one
    // carries on with them).
    void deliverEvents();

    // Book-keeping of the components; they call these from their lifecycle.
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void add(Joint& j);
    void remove(Joint& j);
    void add(WheelVehicleBody& v);
    void remove(WheelVehicleBody& v);
    // The body a collider belongs to: the nearest active Rigidbody on its object or above.
    Rigidbody* attachedBodyFor(const Collider& c) const;
    // Re-homes the colliders under a body's object (after it came or went).
    void reattachColliders(GameObject& root);
    // Delivers, now, the queued events that name the shape (before it goes away).
    void flushEventsOf(ShapeId shape);

private:
    void syncToWorld();
    void syncFromWorld();
    // The collider's body as the hierarchy has it now, remembered until the hierarchy or the
    // set of live bodies changes.
    Rigidbody* bodyFor(Collider& c);
    std::uint64_t linkVersion() const;
    void deliver(const ContactEvent& e);
    RaycastHit toHit(const RayHit& h) const;

    Engine& engine_;
    PhysicsWorld world_;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Joint*> joints_;
    std::vector<WheelVehicleBody*> vehicles_;
    struct MovingBody {
        int depth;
        int order;
        Rigidbody* body;
    };
    std::vector<MovingBody> moving_;  // scratch of the write-back
    std::vector<Collider*> inStep_;   // scratch of the write-back
    std::uint64_t bodyChanges_ = 0;   // bodies made or gone
    ScratchVectors<Ref<Behaviour>> receivers_; // of the callbacks being delivered
    ContactEvent event_;                       // the one being delivered
    std::vector<std::unique_ptr<Collision>> collisions_; // what callbacks are told, per nesting
    std::size_t collisionDepth_ = 0;
    bool delivering_ = false;
    bool shutDown_ = false;
};

// The query and settings facade of the running engine's physics.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                             std::uint32_t layerMask = kDefaultRaycastLayers,
                                             TriggerHandling triggers = TriggerHandling::Default);
    static std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                              std::uint32_t layerMask = kDefaultRaycastLayers,
                                              TriggerHandling triggers = TriggerHandling::Default);
    // Colliders in the order they were made.
    static std::vector<Collider*> overlapSphere(Vec3 center, float radius,
                                                std::uint32_t layerMask = kAllLayers,
                                                TriggerHandling triggers = TriggerHandling::Default);
    static std::vector<Collider*> overlapBox(Vec3 center, Vec3 halfExtents,
                                             const Quat& rotation = Quat(1, 0, 0, 0),
                                             std::uint32_t layerMask = kAllLayers,
                                             TriggerHandling triggers = TriggerHandling::Default);

    static Vec3 gravity();
    static void setGravity(Vec3 g);
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool hit);
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getIgnoreLayerCollision(int a, int b);
    // A mask of named layers of the project settings; unknown names are logged and skipped.
    static std::uint32_t layerMask(const std::vector<std::string>& names);

    static PhysicsSystem& system();
};

} // namespace engine
