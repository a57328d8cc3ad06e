// The physics world's inner records, shared by the world's .cpp files. Private to
// engine/physics. Backend classes are only named here (forward declarations); the .cpp
// files that use these records include the backend's headers.
#pragma once

#include "engine/physics/physics_bvh.h"
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class btBroadphaseInterface;
class btBvhTriangleMeshShape;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btRaycastVehicle;
class btRigidBody;
class btTransform;
class btTriangleIndexVertexArray;
class btTypedConstraint;
class btVector3;
class btQuaternion;
struct btOverlapFilterCallback;

namespace engine::physics_detail {

constexpr std::uint32_t kNone = 0xffffffffu;

// btCollisionObject::getUserIndex2() tells which record an object belongs to; its
// getUserIndex() is the record's slot.
enum ObjectKind : int { kShapeObject = 1, kBodyObject = 2 };

btVector3 toBt(Vec3 v);
btQuaternion toBt(const Quat& q);
btTransform toBt(const RigidTransform& t);
Vec3 fromBt(const btVector3& v);
Quat fromBt(const btQuaternion& q);
RigidTransform fromBt(const btTransform& t);

RigidTransform compose(const RigidTransform& a, const RigidTransform& b); // a then b in a's frame
RigidTransform translation(Vec3 v);
bool finite(const RigidTransform& t);
// For log lines: an owner's name in quotes, a vector as text.
std::string quoted(const std::string& name);
std::string vecText(Vec3 v);
RigidTransform inverse(const RigidTransform& t);
// The backend's pooled allocator (physics_allocator.cpp) is in place; naming it keeps that file
// linked, since it installs itself before main.
bool backendAllocatorInstalled();

struct MeshStorage {
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    ~MeshStorage();
};

struct ShapeRec {
    std::uint32_t generation = 0;
    bool alive = false;
    std::uint64_t seq = 0;
    std::string name;
    ShapeType type = ShapeType::Box;
    Vec3 center{0.0f};
    Vec3 half{0.5f}; // box half extents
    float radius = 0.5f;
    float halfSegment = 0.5f; // capsule: half the distance between the cap centres
    int axis = 1;             // capsule axis
    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;
    void* user = nullptr;

    std::uint32_t body = kNone; // attached body slot, or static
    RigidTransform placement;   // in the body's frame, or in the world when static
    RigidTransform worldCentre; // world pose of the shape's centre, kept current
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<MeshStorage> mesh;
    // Own object for static solids and for every trigger; solids on a body live in the
    // body's compound instead.
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    int childIndex = -1;
    Vec3 boundsLo{0.0f}; // world bounds, kept with worldCentre
    Vec3 boundsHi{0.0f};
    glm::mat3 toLocal{1.0f};   // world directions into the shape's frame, kept with worldCentre
    bool inStaticTree = false; // its item in the static query tree is current
    bool inLoose = false;      // in the list of static shapes changed since that tree was built
    bool inDynamicTree = false; // an item of the query tree of shapes on bodies

    bool solidOnBody() const { return body != kNone && !isTrigger; }
    ShapeRec();
    ShapeRec(ShapeRec&&) noexcept;
    ShapeRec& operator=(ShapeRec&&) noexcept;
    ~ShapeRec();
};

struct BodyRec {
    std::uint32_t generation = 0;
    bool alive = false;
    std::uint64_t seq = 0;
    std::string name;
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    Freeze constraints = Freeze::None;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    Vec3 centerOfMass{0.0f};
    void* user = nullptr;
    std::vector<ShapeId> shapes;            // attached, in creation order
    std::vector<std::uint32_t> childShapes; // compound child index -> shape slot
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    bool hasMesh = false;
    Vec3 preStepVelocity{0.0f};
    RigidTransform lastGood;
    Vec3 lastGoodVelocity{0.0f};
    std::uint32_t vehicle = kNone;

    BodyRec();
    BodyRec(BodyRec&&) noexcept;
    BodyRec& operator=(BodyRec&&) noexcept;
    ~BodyRec();
};

struct JointRec {
    std::uint32_t generation = 0;
    bool alive = false;
    std::uint32_t bodyA = kNone;
    std::uint32_t bodyB = kNone;
    bool hinge = false;
    bool disableCollision = true;
    std::unique_ptr<btTypedConstraint> constraint;

    JointRec();
    JointRec(JointRec&&) noexcept;
    JointRec& operator=(JointRec&&) noexcept;
    ~JointRec();
};

class VehicleRaycaster;

struct VehicleRec {
    std::uint32_t generation = 0;
    bool alive = false;
    std::uint32_t body = kNone;
    std::uint32_t groundMask = kAllLayers;
    bool groundMaskSet = false;
    std::unique_ptr<VehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<ShapeId> groundShapes; // per wheel, from the last ray
    std::vector<float> brakes;         // newtons, per wheel
    std::vector<Quat> restBases;       // per wheel: the backend's wheel axes in the chassis frame
    // A step leaves the wheels' poses as they stood before the step turned and sprang them; they
    // are brought up to date when first read.
    bool posesStale = false;

    VehicleRec();
    VehicleRec(VehicleRec&&) noexcept;
    VehicleRec& operator=(VehicleRec&&) noexcept;
    ~VehicleRec();
};

// An unordered shape pair, stored with the earlier-created shape first.
struct PairKey {
    ShapeId first;
    ShapeId second;
    std::uint64_t firstSeq = 0;
    std::uint64_t secondSeq = 0;
    friend bool operator<(const PairKey& a, const PairKey& b) {
        return a.firstSeq != b.firstSeq ? a.firstSeq < b.firstSeq : a.secondSeq < b.secondSeq;
    }
    friend bool operator==(const PairKey& a, const PairKey& b) {
        return a.firstSeq == b.firstSeq && a.secondSeq == b.secondSeq;
    }
};

// A point of contact of a solid pair found after a step.
struct CollisionContact {
    PairKey key;
    ContactPoint point;
    Vec3 impulseOnFirst{0.0f};
    std::uint32_t order = 0; // place among the step's points
};

// A shape used as a query probe: a primitive placed in the world.
struct Probe {
    ShapeType type = ShapeType::Sphere;
    RigidTransform pose; // centre
    Vec3 half{0.0f};
    float radius = 0.0f;
    float halfSegment = 0.0f;
    int axis = 1;
    const ShapeRec* mesh = nullptr; // when the probe is a mesh shape
};

struct QueryFilter {
    std::uint32_t layerMask = kAllLayers;
    bool hitTriggers = true;
    std::uint32_t excludeBody = kNone;
    std::uint32_t excludeShape = kNone;
    bool solidsOnly = false;
};

} // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    // Set-up and the step.
    void warn(const std::string& text) const;
    void step(float dt);
    void guardAgainstNonFinite();

    // Records.
    physics_detail::ShapeRec* shapeRec(ShapeId id);
    const physics_detail::ShapeRec* shapeRec(ShapeId id) const;
    physics_detail::BodyRec* bodyRec(BodyId id);
    const physics_detail::BodyRec* bodyRec(BodyId id) const;
    ShapeId shapeIdOf(std::uint32_t slot) const;
    BodyId bodyIdOf(std::uint32_t slot) const;

    // Bodies and shapes.
    RigidTransform bodyFrame(const physics_detail::BodyRec& b) const; // the owner's frame
    void setRigidBodyPose(physics_detail::BodyRec& b, const RigidTransform& frame,
                          bool keepKinematicVelocity);
    void rebuildBody(physics_detail::BodyRec& b);
    void applyMassAndFlags(physics_detail::BodyRec& b);
    // World centres and trigger objects; boundsOnly when the body only moved (no shape came,
    // went or changed), which lets the query tree keep its shape.
    void refreshShapesOf(physics_detail::BodyRec& b, bool boundsOnly = false);
    void refreshShape(physics_detail::ShapeRec& s);
    void addShapeObject(physics_detail::ShapeRec& s);
    void removeShapeObject(physics_detail::ShapeRec& s);
    void readdAll();
    bool buildGeometry(physics_detail::ShapeRec& s, const ShapeDesc& desc, bool forDynamicBody);
    std::uint32_t layerBits(const physics_detail::ShapeRec& s) const { return 1u << s.layer; }
    // The solver's broadphase trees grow one insertion at a time, which leaves them
    // lopsided after a scene load; they are rebuilt once many objects came in, and again
    // once the still ones have settled into the backend's static tree.
    void noteInsertion();
    void optimizeIfDue();
    // Query trees: the static one is rebuilt when many static shapes changed (the few
    // that move, like a platform, are kept in a short list meanwhile); the one of shapes on
    // bodies after every step or move.
    void computeBounds(physics_detail::ShapeRec& s) const;
    void shapeChanged(std::uint32_t slot);
    // Slots that were made triggers, in slot order; the pair update visits only these (and
    // checks that each still is one).
    void noteTrigger(std::uint32_t slot) {
        auto it = std::lower_bound(triggerSlots.begin(), triggerSlots.end(), slot);
        if (it == triggerSlots.end() || *it != slot)
            triggerSlots.insert(it, slot);
    }
    std::vector<std::uint32_t> triggerSlots;
    void removeLoose(std::uint32_t slot);
    void ensureTrees() const;

    // Queries (physics_queries.cpp).
    bool shapePasses(const physics_detail::ShapeRec& s, const physics_detail::QueryFilter& f) const;
    std::optional<RayHit> rayShape(const physics_detail::ShapeRec& s, Vec3 o, Vec3 d, float maxT) const;
    // dir is unit length. With `all` null the nearest hit is returned; otherwise every hit
    // goes into `all`, nearest first.
    std::optional<RayHit> raycastInternal(Vec3 origin, Vec3 dir, float maxDistance,
                                          const physics_detail::QueryFilter& f,
                                          std::vector<RayHit>* all = nullptr) const;
    bool probeOverlaps(const physics_detail::Probe& p, const physics_detail::ShapeRec& s) const;
    void overlapInternal(const physics_detail::Probe& p, const physics_detail::QueryFilter& f,
                         std::vector<std::uint32_t>& slots) const;
    physics_detail::Probe probeOf(const physics_detail::ShapeRec& s) const;

    // Pairs and events (physics_contacts.cpp).
    physics_detail::PairKey keyOf(std::uint32_t a, std::uint32_t b) const;
    void collectPairs();
    void endPairsOf(std::uint32_t shapeSlot);
    // Queue a pair's event in the next free slot of the queue (the collision one with the bodies'
    // relative velocity) and give it back for its contact points.
    ContactEvent& queueEvent(ContactEventType type, const physics_detail::PairKey& key);
    void queueCollisionEvent(ContactEventType type, const physics_detail::PairKey& key);

    // Joints and vehicles (physics_joints.cpp).
    void destroyJointRec(physics_detail::JointRec& j);
    void destroyVehicleRec(physics_detail::VehicleRec& v);
    void destroyBodyLinks(std::uint32_t bodySlot);

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<physics_detail::ShapeRec> shapes;
    std::vector<std::uint32_t> freeShapes;
    std::vector<physics_detail::BodyRec> bodies;
    std::vector<std::uint32_t> freeBodies;
    std::vector<physics_detail::JointRec> joints;
    std::vector<std::uint32_t> freeJoints;
    std::vector<physics_detail::VehicleRec> vehicles;
    std::vector<std::uint32_t> freeVehicles;
    std::uint64_t nextSeq = 1;
    std::uint32_t nextGeneration = 1;

    std::array<std::uint32_t, 32> matrix;
    bool hitTriggers = true;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    std::uint64_t steps = 0;
    float lastDt = 0.02f;

    std::vector<physics_detail::PairKey> triggerPairs;   // sorted
    std::vector<physics_detail::PairKey> collisionPairs; // sorted
    // The queue: [eventsRead, eventsEnd) are waiting; slots past the end are spare storage.
    std::vector<ContactEvent> events;
    std::size_t eventsRead = 0;
    std::size_t eventsEnd = 0;
    // Scratch of the queries and of the pair update, kept so that a steady step allocates nothing.
    mutable std::vector<std::uint32_t> candidateScratch;
    mutable std::vector<std::uint32_t> slotScratch;
    mutable std::vector<physics_detail::FlatBvh::Item> itemScratch;
    std::vector<physics_detail::CollisionContact> touchingScratch;
    std::vector<physics_detail::PairKey> collisionScratch, triggerScratch, endedScratch, begunScratch;
    std::vector<std::uint32_t> foundScratch;
    std::function<void(std::string_view)> sink;
    std::vector<ShapeId> noShapes;
    bool stepping = false;
    std::uint32_t insertionsSinceOptimize = 0;
    std::uint64_t optimizeAtStep = 0;
    mutable physics_detail::FlatBvh staticTree;
    mutable physics_detail::FlatBvh dynamicTree;
    std::vector<std::uint32_t> looseStatics;
    mutable bool staticDirty = true;
    mutable bool dynamicDirty = true;  // shapes on bodies came, went or changed
    mutable bool dynamicMoved = false; // shapes on bodies only moved
    mutable int refitsSinceBuild = 0;
    static constexpr int kRefitsPerBuild = 16;
};

} // namespace engine
