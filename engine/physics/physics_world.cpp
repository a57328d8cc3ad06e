/*
 * Runs the simulation on Bullet and keeps its own records beside it. Bodies, shapes, joints and
 * vehicles live in slot arrays, and from these records come Bullet's rigid bodies, compounds and
 * shape objects, plus the bounds for two trees kept here, one for shapes without a body and one
 * for shapes on bodies. Changes only set dirty flags; ensureTrees later pays for the rebuild or
 * refit. A step notes velocities, lets Bullet advance, repairs non-finite bodies, refreshes bounds
 * and then collects pairs, and that order matters. Layer rules sit in one symmetric matrix, copied
 * into Bullet when an object is added, so a changed matrix means adding the objects again.
 */
#include "engine/physics/physics_internal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace engine {
namespace physics_detail {

btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
// Bullet's constructor takes w last while Quat takes it first, so the order changes here and back
// again in fromBt.
btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
btTransform toBt(const RigidTransform& t) {
    return btTransform(toBt(t.rotation), toBt(t.position));
}
Vec3 fromBt(const btVector3& v) {
    return {float(v.x()), float(v.y()), float(v.z())};
}
Quat fromBt(const btQuaternion& q) {
    return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}
RigidTransform fromBt(const btTransform& t) {
    return {fromBt(t.getOrigin()), fromBt(t.getRotation())};
}

// Places b, given in a's frame, into the frame a is given in. With a at (1, 0, 0) turned 90
// degrees about Y and b at (0, 0, 1), the result lies at (2, 0, 0). Normalising keeps rounding
// errors from building up over repeated products.
RigidTransform compose(const RigidTransform& a, const RigidTransform& b) {
    return {a.position + a.rotation * b.position, glm::normalize(a.rotation * b.rotation)};
}
// The conjugate is the inverse only for a unit quaternion, so the rotation must be normalised.
RigidTransform inverse(const RigidTransform& t) {
    const Quat inv = glm::conjugate(t.rotation);
    return {inv * -t.position, inv};
}
MeshStorage::~MeshStorage() = default;
ShapeRec::ShapeRec() = default;
ShapeRec::ShapeRec(ShapeRec&&) noexcept = default;
ShapeRec& ShapeRec::operator=(ShapeRec&&) noexcept = default;
ShapeRec::~ShapeRec() = default;
BodyRec::BodyRec() = default;
BodyRec::BodyRec(BodyRec&&) noexcept = default;
BodyRec& BodyRec::operator=(BodyRec&&) noexcept = default;
BodyRec::~BodyRec() = default;
JointRec::JointRec() = default;
JointRec::JointRec(JointRec&&) noexcept = default;
JointRec& JointRec::operator=(JointRec&&) noexcept = default;
JointRec::~JointRec() = default;

RigidTransform translation(Vec3 v) {
    return {v, Quat(1, 0, 0, 0)};
}

bool finite(const RigidTransform& t) {
    return isFinite(t.position) && isFinite(t.rotation);
}

std::string quoted(const std::string& name) {
    return "'" + (name.empty() ? std::string("(unnamed)") : name) + "'";
}

std::string vecText(Vec3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

namespace {

// Pairs in the dynamics pipeline: layers that collide, no triggers (those are found by
// overlap tests after the step), and at least one dynamic body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Both sides must accept the other. For a body, group and mask are unions over its solid
        // shapes, so this is a coarse test that childShapesCollide refines per child.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a->hasContactResponse() || !b->hasContactResponse())
            return false;
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject())
            return false;
        // This consults Bullet's per-object ignore list, which holds for instance bodies joined by
        // a constraint that disables collision between them.
        return a->checkCollideWith(b);
    }
};

// The layer test for the shapes inside a body's compound, which the object-level test
// above cannot see. Shapes carry their layer in the user index and the owning world's
// collision matrix in the user pointer.
bool childShapesCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
    // The pointer also tells which world a shape belongs to. Shapes without a matrix, or with
    // different ones, are let through rather than judged by the wrong rules.
    const auto* m = static_cast<const std::array<std::uint32_t, 32>*>(s0->getUserPointer());
    if (!m || s1->getUserPointer() != m)
        return true;
    const int l0 = s0->getUserIndex(), l1 = s1->getUserIndex();
    if (l0 < 0 || l0 > 31 || l1 < 0 || l1 > 31)
        return true;
    // Row l0, bit l1: for layers 3 and 5 this reads bit 5 of row 3. Either order gives the same
    // answer because setLayersCollide writes both rows.
    return ((*m)[static_cast<std::size_t>(l0)] >> l1) & 1u;
}

} // namespace
} // namespace physics_detail

using namespace physics_detail;

// The dispatcher, broadphase and solver are made first because the world keeps plain pointers to
// them.
PhysicsWorld::Impl::Impl() {
    (void)backendAllocatorInstalled();
    matrix.fill(kAllLayers);
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      config.get());
    filter = std::make_unique<PairFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setGravity(toBt(gravity));
    // Same answers whatever happened before: no warm-started randomisation.
    world->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    // Still objects keep their bounds; the world updates the ones it moves itself.
    world->setForceUpdateAllAabbs(false);
    // These two hooks are globals of Bullet, shared by every world in the process. That is why the
    // callback finds its matrix through the shapes and not through this object.
    gCompoundChildShapePairCallback = &childShapesCollide;
    gCompoundCompoundChildShapePairCallback = &childShapesCollide;
}

// Takes things down from the dependent to the depended on: vehicles and joints refer to bodies,
// and the compounds of bodies point to the shapes' Bullet shapes.
PhysicsWorld::Impl::~Impl() {
    for (auto& v : vehicles)
        if (v.alive)
            destroyVehicleRec(v);
    for (auto& j : joints)
        if (j.alive)
            destroyJointRec(j);
    for (auto& b : bodies)
        if (b.alive && b.rb)
            world->removeRigidBody(b.rb.get());
    for (auto& s : shapes)
        if (s.alive)
            removeShapeObject(s);
    bodies.clear();
    shapes.clear();
    // Destroyed by hand so that the dispatcher, broadphase and solver it points to still exist.
    world.reset();
}

void PhysicsWorld::Impl::warn(const std::string& text) const {
    if (sink)
        sink(text);
    else
        std::cerr << "physics: " << text << '\n';
}

// Resolves a handle, or gives null for generation 0, a slot out of range, a dead slot or an
// outdated generation: {3, 1} finds nothing once slot 3 holds generation 2. The pointer goes into
// the shapes array, so don't keep it across an insertion.
ShapeRec* PhysicsWorld::Impl::shapeRec(ShapeId id) {
    if (id.generation == 0 || id.index >= shapes.size())
        return nullptr;
    ShapeRec& s = shapes[id.index];
    return s.alive && s.generation == id.generation ? &s : nullptr;
}
const ShapeRec* PhysicsWorld::Impl::shapeRec(ShapeId id) const {
    return const_cast<Impl*>(this)->shapeRec(id);
}
BodyRec* PhysicsWorld::Impl::bodyRec(BodyId id) {
    if (id.generation == 0 || id.index >= bodies.size())
        return nullptr;
    BodyRec& b = bodies[id.index];
    return b.alive && b.generation == id.generation ? &b : nullptr;
}
const BodyRec* PhysicsWorld::Impl::bodyRec(BodyId id) const {
    return const_cast<Impl*>(this)->bodyRec(id);
}

// Turns a slot back into a handle; a dead or unknown slot gives the default handle, which tests
// false.
ShapeId PhysicsWorld::Impl::shapeIdOf(std::uint32_t slot) const {
    if (slot >= shapes.size() || !shapes[slot].alive)
        return {};
    return {slot, shapes[slot].generation};
}
BodyId PhysicsWorld::Impl::bodyIdOf(std::uint32_t slot) const {
    if (slot >= bodies.size() || !bodies[slot].alive)
        return {};
    return {slot, bodies[slot].generation};
}

// Bullet places a body at its centre of mass, so the offset is taken off again along the body's
// own axes. With centerOfMass (0, 1, 0), no rotation and Bullet's origin at (0, 5, 0), the frame
// is at (0, 4, 0).
RigidTransform PhysicsWorld::Impl::bodyFrame(const BodyRec& b) const {
    return compose(fromBt(b.rb->getWorldTransform()), translation(-b.centerOfMass));
}

// The reverse of bodyFrame: moves the body so that its frame, not its centre of mass, lands on the
// given pose.
void PhysicsWorld::Impl::setRigidBodyPose(BodyRec& b, const RigidTransform& frame,
                                          bool keepKinematicVelocity) {
    const btTransform t = toBt(compose(frame, translation(b.centerOfMass)));
    b.rb->setWorldTransform(t);
    // The interpolation transform is where a kinematic body's motion is measured from. Leaving it
    // behind makes the move count as velocity in the next step; moving it along makes the change a
    // teleport.
    if (!(b.isKinematic && keepKinematicVelocity))
        b.rb->setInterpolationWorldTransform(t);
    if (b.rb->isInWorld())
        world->updateSingleAabb(b.rb.get());
    b.rb->activate(true);
    b.lastGood = frame;
    refreshShapesOf(b, true);
}

// Recomputes where a shape is after its own placement, body or state changed. The placement is
// relative to the body if there is one, otherwise to the world.
void PhysicsWorld::Impl::refreshShape(ShapeRec& s) {
    RigidTransform frame = s.placement;
    if (s.body != kNone)
        frame = compose(bodyFrame(bodies[s.body]), s.placement);
    s.worldCentre = compose(frame, translation(s.center));
    computeBounds(s);
    // The slot is worked out from the address, so s must be an element of shapes and never a copy.
    shapeChanged(static_cast<std::uint32_t>(&s - shapes.data()));
    if (s.object) {
        s.object->setWorldTransform(toBt(s.worldCentre));
        if (s.objectInWorld)
            world->updateSingleAabb(s.object.get());
    }
}

// With boundsOnly the set of shapes is unchanged and the dynamic tree may be refitted; without it
// shapes may have come or gone, and the tree has to be rebuilt.
void PhysicsWorld::Impl::refreshShapesOf(BodyRec& b, bool boundsOnly) {
    if (boundsOnly)
        dynamicMoved = true;
    else
        dynamicDirty = true;
    const RigidTransform frame = bodyFrame(b);
    for (ShapeId id : b.shapes) {
        ShapeRec& s = shapes[id.index];
        s.worldCentre = compose(frame, compose(s.placement, translation(s.center)));
        computeBounds(s);
        if (s.object) {
            s.object->setWorldTransform(toBt(s.worldCentre));
            if (s.objectInWorld)
                world->updateSingleAabb(s.object.get());
        }
    }
}

void PhysicsWorld::Impl::addShapeObject(ShapeRec& s) {
    if (!s.object || s.objectInWorld || !s.enabled)
        return;
    // Bullet stores the group and mask at insertion, so a later change of layer or matrix needs a
    // removal and a new add. The layer indexes the matrix and must be 0..31.
    world->addCollisionObject(s.object.get(), static_cast<int>(layerBits(s)),
                              static_cast<int>(matrix[static_cast<std::size_t>(s.layer)]));
    // Shape objects never move by themselves: every move updates their bounds at once (see
    // refreshShape), so the step leaves them out of its bounds update, as the backend does
    // for its own static bodies.
    s.object->setActivationState(ISLAND_SLEEPING);
    s.objectInWorld = true;
    noteInsertion();
}

void PhysicsWorld::Impl::noteInsertion() {
    ++insertionsSinceOptimize;
}

// Rebalances the broadphase after 64 insertions and once more three steps later: a burst noticed
// at step 100 is followed by a second pass at step 103. Zero in optimizeAtStep means no second
// pass is pending.
void PhysicsWorld::Impl::optimizeIfDue() {
    if (insertionsSinceOptimize >= 64) {
        static_cast<btDbvtBroadphase&>(*broadphase).optimize();
        insertionsSinceOptimize = 0;
        // Still objects move from the moving tree to the static one within a few steps.
        optimizeAtStep = steps + 3;
    } else if (optimizeAtStep != 0 && steps >= optimizeAtStep) {
        static_cast<btDbvtBroadphase&>(*broadphase).optimize();
        optimizeAtStep = 0;
    }
}

// Derives the world-axis bounds and the world-to-local rotation from worldCentre, which must be
// set first.
void PhysicsWorld::Impl::computeBounds(ShapeRec& s) const {
    const RigidTransform& p = s.worldCentre;
    const glm::mat3 r = glm::mat3_cast(p.rotation);
    // For a pure rotation the transpose is the inverse.
    s.toLocal = glm::transpose(r);
    Vec3 ext{0.0f};
    switch (s.type) {
    case ShapeType::Box:
        // Each box axis adds the absolute value of its direction times its half extent. A box with
        // half extents of 1 turned 45 degrees about Y reaches 0.707 + 0.707 = 1.414 along X and 1
        // along Y.
        ext = glm::abs(r[0]) * s.half.x + glm::abs(r[1]) * s.half.y + glm::abs(r[2]) * s.half.z;
        break;
    case ShapeType::Sphere:
        ext = Vec3{s.radius};
        break;
    case ShapeType::Capsule:
        // A capsule is a segment swept by a ball, so only the segment turns. Upright, with
        // halfSegment 0.5 and radius 0.5, it reaches 1 along Y and 0.5 along X and Z.
        ext = glm::abs(r[s.axis]) * s.halfSegment + Vec3{s.radius};
        break;
    case ShapeType::Mesh: {
        btVector3 lo, hi;
        s.shape->getAabb(toBt(p), lo, hi);
        s.boundsLo = fromBt(lo);
        s.boundsHi = fromBt(hi);
        return;
    }
    }
    s.boundsLo = p.position - ext;
    s.boundsHi = p.position + ext;
}

void PhysicsWorld::Impl::removeLoose(std::uint32_t slot) {
    if (!shapes[slot].inLoose)
        return;
    looseStatics.erase(std::remove(looseStatics.begin(), looseStatics.end(), slot), looseStatics.end());
    shapes[slot].inLoose = false;
}

// Files a shape again after a change. A live, enabled shape without a body goes on the loose list,
// which spares a rebuild of the static tree for a few changes; other shapes leave that list and
// have the dynamic tree rebuilt.
void PhysicsWorld::Impl::shapeChanged(std::uint32_t slot) {
    ShapeRec& s = shapes[slot];
    // The static tree may still hold an entry with the old bounds; clearing the flag marks that
    // entry as out of date.
    s.inStaticTree = false;
    if (s.inDynamicTree)
        dynamicDirty = true; // it may have left the bodies (a body gone leaves its shapes static)
    if (!s.alive || !s.enabled || s.body != kNone) {
        removeLoose(slot);
        dynamicDirty = true;
        return;
    }
    if (!s.inLoose) {
        looseStatics.push_back(slot);
        s.inLoose = true;
    }
    // The 33rd loose shape makes the next ensureTrees fold the whole list into the static tree.
    if (looseStatics.size() > 32)
        staticDirty = true;
}

// Brings both trees up to date on demand, so many changes between two uses cost one rebuild. It is
// const for its callers but does update flags and lists of the records.
void PhysicsWorld::Impl::ensureTrees() const {
    auto& self = const_cast<Impl&>(*this);
    if (staticDirty) {
        std::vector<FlatBvh::Item>& items = itemScratch;
        items.clear();
        for (std::uint32_t i = 0; i < shapes.size(); ++i) {
            ShapeRec& s = self.shapes[i];
            s.inLoose = false;
            s.inStaticTree = s.alive && s.enabled && s.body == kNone;
            if (s.inStaticTree)
                items.push_back({s.boundsLo, s.boundsHi, i});
        }
        // Shapes on the loose list that still qualify have just been gathered for the tree, so
        // keeping them here would list them twice.
        self.looseStatics.clear();
        staticTree.build(items);
        staticDirty = false;
    }
    // Bodies moving about keep the tree and refit its boxes, with a fresh build now and then
    // so that it stays tight; shapes coming, going or changing bodies rebuild it at once.
    if (dynamicMoved && !dynamicDirty && refitsSinceBuild < kRefitsPerBuild) {
        // A refit replaces the boxes of the slots given at the last build. It can't add or drop
        // slots, hence the condition that dynamicDirty is unset.
        dynamicTree.refit([&](std::uint32_t slot, Vec3& lo, Vec3& hi) {
            lo = shapes[slot].boundsLo;
            hi = shapes[slot].boundsHi;
        });
        ++refitsSinceBuild;
        dynamicMoved = false;
    }
    // Also reached by plain movement once kRefitsPerBuild refits have been used up, since
    // dynamicMoved is then still set.
    if (dynamicDirty || dynamicMoved) {
        std::vector<FlatBvh::Item>& items = itemScratch;
        items.clear();
        for (std::uint32_t i = 0; i < shapes.size(); ++i) {
            ShapeRec& s = self.shapes[i];
            s.inDynamicTree = s.alive && s.enabled && s.body != kNone;
            if (s.inDynamicTree)
                items.push_back({s.boundsLo, s.boundsHi, i});
        }
        dynamicTree.build(items);
        dynamicDirty = false;
        dynamicMoved = false;
        refitsSinceBuild = 0;
    }
}

void PhysicsWorld::Impl::removeShapeObject(ShapeRec& s) {
    if (!s.object || !s.objectInWorld)
        return;
    world->removeCollisionObject(s.object.get());
    s.objectInWorld = false;
}

// Carries the record's mass, gravity, damping and freezes over to Bullet. The inertia is taken
// from b.compound, so that must already be the current one.
void PhysicsWorld::Impl::applyMassAndFlags(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    int flags = rb.getCollisionFlags();
    if (b.isKinematic) {
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        // A kinematic body must stay awake, because Bullet skips sleeping ones when it derives
        // their velocity from their motion.
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(0, 0, 0);
        if (b.compound && b.compound->getNumChildShapes() > 0) {
            b.compound->calculateLocalInertia(b.mass, inertia);
        } else {
            // No solid shape: the inertia of a ball of half a metre, so torques stay sane.
            const btScalar i = btScalar(0.4) * b.mass * btScalar(0.25);
            // A mass of 10 gives 0.4 × 10 × 0.25 = 1 about each axis.
            inertia.setValue(i, i, i);
        }
        rb.setMassProps(b.mass, inertia);
        // Setting the mass only changes the local inertia; this brings the world-space tensor in
        // line with it.
        rb.updateInertiaTensor();
        // Forced because the ordinary setter won't leave DISABLE_DEACTIVATION, which would keep a
        // formerly kinematic body awake for good. A vehicle's chassis is kept awake on purpose.
        rb.forceActivationState(b.vehicle != kNone ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        rb.setDeactivationTime(0);
    }
    if (b.useGravity) {
        // The flag decides whether Bullet applies the world's gravity to this body when it is
        // added or when the world's gravity changes.
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(b.isKinematic ? btVector3(0, 0, 0) : toBt(gravity));
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    // Bullet scales velocity by (1 - damping) to the power dt, so this form yields exp(-drag × dt)
    // and stays within Bullet's limit of 1 however large the drag. Drag 1 gives a damping of
    // 0.632, and a step of 0.02 s keeps about 98% of the speed.
    rb.setDamping(btScalar(1.0 - std::exp(-double(b.drag))),
                  btScalar(1.0 - std::exp(-double(b.angularDrag))));
    // A frozen axis gets factor 0: freezing PositionY alone gives the linear factor (1, 0, 1). The
    // factors act on changes of velocity; what a body already carries is cleared in step.
    auto keep = [&](Freeze f) { return any(b.constraints & f) ? btScalar(0) : btScalar(1); };
    rb.setLinearFactor(btVector3(keep(Freeze::PositionX), keep(Freeze::PositionY), keep(Freeze::PositionZ)));
    rb.setAngularFactor(btVector3(keep(Freeze::RotationX), keep(Freeze::RotationY), keep(Freeze::RotationZ)));
}

// Builds the body's compound anew from its enabled, non-trigger shapes. The body leaves the world
// meanwhile, because its group and mask are only read on insertion.
void PhysicsWorld::Impl::rebuildBody(BodyRec& b) {
    if (b.rb->isInWorld())
        world->removeRigidBody(b.rb.get());
    // Sorting by seq makes the child order independent of the order in which shapes were attached.
    std::sort(b.shapes.begin(), b.shapes.end(),
              [&](ShapeId x, ShapeId y) { return shapes[x.index].seq < shapes[y.index].seq; });
    int solidCount = 0;
    for (ShapeId id : b.shapes)
        if (!shapes[id.index].isTrigger && shapes[id.index].enabled)
            ++solidCount;
    // Bullet's internal tree over the children is only asked for above eight solid shapes; fewer
    // are tested one by one.
    auto compound = std::make_unique<btCompoundShape>(solidCount > 8);
    b.childShapes.clear();
    b.hasMesh = false;
    std::uint32_t group = 0, mask = 0;
    // Children are placed relative to the centre of mass, which is the compound's origin. With
    // centerOfMass (0, 1, 0), a shape at the body's origin becomes a child at (0, -1, 0).
    const RigidTransform toCentre = translation(-b.centerOfMass);
    for (ShapeId id : b.shapes) {
        ShapeRec& s = shapes[id.index];
        // Stays -1 for triggers and disabled shapes, which have no child in the compound.
        s.childIndex = -1;
        if (s.isTrigger || !s.enabled)
            continue;
        const RigidTransform child = compose(toCentre, compose(s.placement, translation(s.center)));
        compound->addChildShape(toBt(child), s.shape.get());
        s.childIndex = static_cast<int>(b.childShapes.size());
        b.childShapes.push_back(id.index);
        // A body without solid shapes keeps group and mask 0, so PairFilter rejects its pairs.
        group |= layerBits(s);
        mask |= matrix[static_cast<std::size_t>(s.layer)];
        b.hasMesh = b.hasMesh || s.type == ShapeType::Mesh;
    }
    // The body must point to the new compound before the next line frees the old one.
    b.rb->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    applyMassAndFlags(b);
    world->addRigidBody(b.rb.get(), static_cast<int>(group), static_cast<int>(mask));
    noteInsertion();
    refreshShapesOf(b);
}

// Puts objects back into the world so that they take their group and mask from the current matrix.
// Shape objects that were out of the world stay out.
void PhysicsWorld::Impl::readdAll() {
    for (auto& b : bodies)
        if (b.alive)
            rebuildBody(b);
    for (auto& s : shapes)
        if (s.alive && s.objectInWorld) {
            removeShapeObject(s);
            addShapeObject(s);
        }
}

// Checks each live dynamic body after the step. Good states are remembered as the body's frame; a
// bad one is replaced by the last good frame, with velocities and forces cleared so the bad values
// don't return.
void PhysicsWorld::Impl::guardAgainstNonFinite() {
    for (auto& b : bodies) {
        if (!b.alive || b.isKinematic)
            continue;
        const btTransform& t = b.rb->getWorldTransform();
        const RigidTransform pose = fromBt(t);
        const Vec3 v = fromBt(b.rb->getLinearVelocity());
        const Vec3 w = fromBt(b.rb->getAngularVelocity());
        if (finite(pose) && isFinite(v) && isFinite(w)) {
            b.lastGood = bodyFrame(b);
            continue;
        }
        warn("body " + quoted(b.name) +
             " reached a non-finite state; it is put back where it last was, at rest");
        const btTransform good = toBt(compose(b.lastGood, translation(b.centerOfMass)));
        b.rb->setWorldTransform(good);
        b.rb->setInterpolationWorldTransform(good);
        b.rb->setLinearVelocity(btVector3(0, 0, 0));
        b.rb->setAngularVelocity(btVector3(0, 0, 0));
        b.rb->clearForces();
    }
}

void PhysicsWorld::Impl::step(float dt) {
    if (!std::isfinite(dt) || dt <= 0) {
        warn("step of " + std::to_string(dt) + " s refused: a step must be a positive time");
        return;
    }
    lastDt = dt;
    stepping = true;
    optimizeIfDue();
    for (auto& b : bodies) {
        if (!b.alive)
            continue;
        btRigidBody& rb = *b.rb;
        if (b.isKinematic) {
            // Must be read before Bullet steps, which moves the interpolation transform up to the
            // current pose. A move of 0.1 m in a 0.02 s step gives 5 m/s.
            const btVector3 moved =
                rb.getWorldTransform().getOrigin() - rb.getInterpolationWorldTransform().getOrigin();
            b.preStepVelocity = fromBt(moved / dt);
            continue;
        }
        // The integrator moves by velocity alone; frozen axes must carry none.
        if (any(b.constraints)) {
            rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
            rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
        }
        // Noted now because the solver changes velocities during the step.
        b.preStepVelocity = fromBt(rb.getLinearVelocity());
    }
    // Bullet takes a wheel's brake as an impulse per step, so the stored value is scaled by the
    // step: 1000 at 0.02 s becomes 20.
    for (auto& v : vehicles)
        if (v.alive)
            for (std::size_t i = 0; i < v.brakes.size(); ++i)
                v.vehicle->setBrake(v.brakes[i] * dt, static_cast<int>(i));
    // Zero substeps makes Bullet advance by exactly dt in one go, without saving up time or
    // interpolating poses.
    world->stepSimulation(dt, 0, dt);
    ++steps;
    // Runs before the refresh below so that a non-finite pose doesn't reach the shapes' bounds and
    // the trees.
    guardAgainstNonFinite();
    // Sleeping bodies haven't moved and keep the bounds they have.
    for (auto& b : bodies)
        if (b.alive && (b.isKinematic || b.rb->isActive()))
            refreshShapesOf(b, true);
    for (auto& v : vehicles)
        if (v.alive)
            v.posesStale = true;
    collectPairs();
    stepping = false;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// An empty function sends messages back to standard error. The sink gets a view of the text that
// is valid only during the call.
void PhysicsWorld::setLogSink(std::function<void(std::string_view)> sink) {
    impl_->sink = std::move(sink);
}

void PhysicsWorld::setGravity(Vec3 g) {
    if (!isFinite(g)) {
        impl_->warn("gravity " + vecText(g) + " is not finite; kept " + vecText(impl_->gravity));
        return;
    }
    impl_->gravity = g;
    impl_->world->setGravity(toBt(g));
    // Bodies that opted out of gravity and kinematic ones are held at zero whatever the world's
    // value is.
    for (auto& b : impl_->bodies)
        if (b.alive && (!b.useGravity || b.isKinematic))
            b.rb->setGravity(btVector3(0, 0, 0));
}
Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        impl_->warn("layers " + std::to_string(a) + " and " + std::to_string(b) + " are not both 0..31");
        return;
    }
    auto& m = impl_->matrix;
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    const std::uint32_t before = m[ua];
    // Both rows are written so that the matrix stays symmetric: separating layers 3 and 5 clears
    // bit 5 of row 3 and bit 3 of row 5.
    m[ua] = collide ? (m[ua] | (1u << b)) : (m[ua] & ~(1u << b));
    m[ub] = collide ? (m[ub] | (1u << a)) : (m[ub] & ~(1u << a));
    // Comparing one row is enough because the two change together. An unchanged setting skips
    // rebuilding the bodies.
    if (m[ua] != before)
        impl_->readdAll();
}
bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return false;
    return (impl_->matrix[static_cast<std::size_t>(a)] >> b) & 1u;
}
// A layer outside 0..31 gives an empty mask, in line with layersCollide answering false.
std::uint32_t PhysicsWorld::collisionMask(int layer) const {
    return layer >= 0 && layer <= 31 ? impl_->matrix[static_cast<std::size_t>(layer)] : 0u;
}
void PhysicsWorld::setQueriesHitTriggers(bool hit) {
    impl_->hitTriggers = hit;
}
bool PhysicsWorld::queriesHitTriggers() const {
    return impl_->hitTriggers;
}

// The flag covers the whole step including the pair collection, so a nested call is refused before
// it can disturb the records in use.
void PhysicsWorld::step(float dt) {
    if (impl_->stepping) {
        impl_->warn("step called from inside a step; ignored");
        return;
    }
    impl_->step(dt);
}
std::uint64_t PhysicsWorld::stepCount() const {
    return impl_->steps;
}

} // namespace engine
