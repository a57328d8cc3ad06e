// The shape half of the world's interface: making, placing and changing shapes.
#include "engine/physics/physics_internal.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {

using namespace physics_detail;

namespace {

// The Bullet shape of each kind from its description; null, with the warning, when the
// description cannot make one.
using Warn = std::function<void(const std::string&)>;

// Besides building the Bullet box, this stores the half extents in s.half, which is also the form
// btBoxShape takes: a size of (2, 1, 4) becomes (1, 0.5, 2). A refused size leaves s untouched.
std::unique_ptr<btCollisionShape> boxShape(ShapeRec& s, const ShapeDesc& desc, const std::string& who,
                                           const Warn& warn) {
    const Vec3 v = desc.size;
    if (!isFinite(v) || v.x <= 0 || v.y <= 0 || v.z <= 0) {
        warn("box on " + who + ": size " + vecText(v) +
             " must be positive on every axis; the shape is skipped");
        return nullptr;
    }
    s.half = v * 0.5f;
    auto box = std::make_unique<btBoxShape>(toBt(s.half));
    // The collision margin lives inside the box; keep it well below the smallest side.
    const float smallest = std::min({s.half.x, s.half.y, s.half.z});
    // For half extents (1, 0.5, 2) the smallest is 0.5 and a fifth of it is 0.1, so the cap of
    // 0.04 wins. A plate with a half thickness of 0.05 gets a margin of 0.01 instead.
    box->setMargin(std::min(0.04f, smallest * 0.2f));
    return box;
}

std::unique_ptr<btCollisionShape> sphereShape(ShapeRec& s, const ShapeDesc& desc, const std::string& who,
                                              const Warn& warn) {
    // The finite test is needed beside the sign test: a NaN radius compares false with <= 0 and
    // would slip through.
    if (!std::isfinite(desc.radius) || desc.radius <= 0) {
        warn("sphere on " + who + ": radius " + std::to_string(desc.radius) +
             " must be positive; the shape is skipped");
        return nullptr;
    }
    s.radius = desc.radius;
    return std::make_unique<btSphereShape>(s.radius);
}

std::unique_ptr<btCollisionShape> capsuleShape(ShapeRec& s, const ShapeDesc& desc, const std::string& who,
                                               const Warn& warn) {
    // Unlike the radius, a height of zero passes; it ends up as a capsule with no straight part,
    // which has the form of a sphere.
    if (!std::isfinite(desc.radius) || desc.radius <= 0 || !std::isfinite(desc.height) || desc.height < 0) {
        warn("capsule on " + who + ": radius " + std::to_string(desc.radius) + " and height " +
             std::to_string(desc.height) + " must be positive; the shape is skipped");
        return nullptr;
    }
    s.radius = desc.radius;
    // The description gives the full height with both caps, while Bullet wants the distance
    // between the cap centres. Height 2 with radius 0.5 gives halfSegment 0.5 and h = 1. Height
    // 0.6 with radius 0.5 would give -0.2, so it is raised to 0 and the capsule becomes a sphere.
    s.halfSegment = std::max(0.0f, desc.height * 0.5f - desc.radius);
    // Clamping means that a direction outside 0..2 still picks a Bullet class: 0 lies along X, 2
    // along Z, and the plain btCapsuleShape stands along Y.
    s.axis = std::clamp(static_cast<int>(desc.direction), 0, 2);
    const btScalar h = s.halfSegment * 2;
    if (s.axis == 0)
        return std::make_unique<btCapsuleShapeX>(s.radius, h);
    if (s.axis == 2)
        return std::make_unique<btCapsuleShapeZ>(s.radius, h);
    return std::make_unique<btCapsuleShape>(s.radius, h);
}

// A static triangle mesh; its vertices and indices are kept in mesh, which the shape reads.
std::unique_ptr<btCollisionShape> meshShape(const ShapeDesc& desc, const std::string& who, const Warn& warn,
                                            std::unique_ptr<MeshStorage>& mesh) {
    // Bullet keeps raw pointers into the storage filled here, not a copy. The storage must
    // therefore live at least as long as the shape, and its vectors must not grow once the
    // triangle array has been made from them.
    const auto& v = desc.mesh.vertices;
    const auto& idx = desc.mesh.indices;
    mesh = std::make_unique<MeshStorage>();
    if (idx.size() % 3 != 0)
        warn("mesh on " + who + ": " + std::to_string(idx.size()) +
             " indices is not a whole number of triangles; the rest is ignored");
    for (const Vec3& p : v) {
        if (!isFinite(p)) {
            warn("mesh on " + who + ": a vertex is not finite; the shape is skipped");
            return nullptr;
        }
        // Vertices go in as flat triples, so vertex k starts at float 3k. All are copied, even
        // those no triangle names, so that the description's indices stay right without
        // renumbering.
        mesh->vertices.insert(mesh->vertices.end(), {p.x, p.y, p.z});
    }
    std::size_t badIndex = 0;
    // The bound i + 2 drops an unfinished last triangle: with 8 indices the loop takes those at 0
    // and 3, and the two at 6 and 7 are left out.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const std::uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
        if (a >= v.size() || b >= v.size() || c >= v.size()) {
            ++badIndex;
            continue;
        }
        // The cross product's length is twice the triangle's area. Triangles dropped here are not
        // counted in badIndex, so they go without a warning unless no triangle remains.
        if (glm::length(glm::cross(v[b] - v[a], v[c] - v[a])) <= 1e-12f)
            continue; // no area: nothing to hit
        mesh->indices.insert(mesh->indices.end(), {int(a), int(b), int(c)});
    }
    if (badIndex > 0)
        warn("mesh on " + who + ": " + std::to_string(badIndex) +
             " triangles name vertices that do not exist; they are ignored");
    // Catches an empty description as well as one whose triangles were all dropped above.
    if (mesh->indices.empty()) {
        warn("mesh on " + who + ": no triangles; the shape is skipped");
        return nullptr;
    }
    // Counts are in triangles and vertices, strides in bytes: 12 indices are 4 triangles, each 3
    // ints apart. This must come after both vectors are complete, because their data pointers are
    // handed over here.
    mesh->array = std::make_unique<btTriangleIndexVertexArray>(
        int(mesh->indices.size() / 3), mesh->indices.data(), int(3 * sizeof(int)),
        int(mesh->vertices.size() / 3), mesh->vertices.data(), int(3 * sizeof(float)));
    return std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
}

} // namespace

// Turns a description into a Bullet shape plus the measures kept in the record. The caller sets
// s.layer first, since it is stamped on the shape below. On false, s.shape and s.mesh are
// unchanged, though s may have been partly filled by then; makeShape and setShapeGeometry both
// pass a new record, so a refusal leaves live shapes alone.
bool PhysicsWorld::Impl::buildGeometry(ShapeRec& s, const ShapeDesc& desc, bool forDynamicBody) {
    const std::string who = quoted(desc.name);
    if (!isFinite(desc.center)) {
        warn("shape on " + who + ": centre " + vecText(desc.center) + " is not finite; the shape is skipped");
        return false;
    }
    const Warn w = [this](const std::string& text) { warn(text); };
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<MeshStorage> mesh;
    switch (desc.type) {
    case ShapeType::Box:
        shape = boxShape(s, desc, who, w);
        break;
    case ShapeType::Sphere:
        shape = sphereShape(s, desc, who, w);
        break;
    case ShapeType::Capsule:
        shape = capsuleShape(s, desc, who, w);
        break;
    case ShapeType::Mesh:
        // The mesh shape used here is for geometry that does not move under forces; on a kinematic
        // body or on no body it is accepted.
        if (forDynamicBody) {
            warn("mesh on " + who + ": a triangle mesh cannot move on a dynamic body; the shape is skipped");
            return false;
        }
        shape = meshShape(desc, who, w, mesh);
        break;
    }
    if (!shape)
        return false;
    s.type = desc.type;
    s.center = desc.center;
    s.shape = std::move(shape);
    // Moving the unique_ptr leaves the storage itself where it was on the heap, so the pointers
    // that the Bullet shape holds into it remain good.
    s.mesh = std::move(mesh);
    // The shape carries the address of matrix and its layer number, so that code holding just a
    // btCollisionShape can reach both. The number is a copy of s.layer, and setLayer has to update
    // the two together.
    s.shape->setUserPointer(&matrix);
    s.shape->setUserIndex(s.layer);
    return true;
}

namespace {

// Shared by createShape and createStaticShape; a null body means a shape that stands in the world
// by itself. Every refusal comes before a slot is taken, so a bad description returns an empty id
// and leaves the shape and body lists as they were.
ShapeId makeShape(PhysicsWorld::Impl& w, const ShapeDesc& desc, BodyRec* body,
                  const RigidTransform& placement) {
    const std::string who = quoted(desc.name);
    if (!finite(placement)) {
        w.warn("shape on " + who + ": placement " + vecText(placement.position) +
               " is not finite; the shape is skipped");
        return {};
    }
    ShapeRec s;
    s.layer = desc.layer;
    if (s.layer < 0 || s.layer > 31) {
        w.warn("shape on " + who + ": layer " + std::to_string(desc.layer) +
               " is not 0..31; layer 0 is used");
        s.layer = 0;
    }
    if (!w.buildGeometry(s, desc, body && !body->isKinematic))
        return {};
    // Slots given back by destroyShape are reused, the last one freed first, before the list
    // grows.
    std::uint32_t slot;
    if (!w.freeShapes.empty()) {
        slot = w.freeShapes.back();
        w.freeShapes.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(w.shapes.size());
        w.shapes.emplace_back();
    }
    // A new generation for each use of a slot makes the new id differ from the one its former
    // owner had, although the index is the same.
    s.generation = w.nextGeneration++;
    s.alive = true;
    s.seq = w.nextSeq++;
    s.name = desc.name;
    s.isTrigger = desc.isTrigger;
    if (s.isTrigger)
        w.noteTrigger(slot);
    s.enabled = desc.enabled;
    s.user = desc.user;
    s.placement = placement;
    // The second user index leads from the Bullet shape back to its record; the first one already
    // holds the layer. A replacement shape must get the same stamp, as setShapeGeometry does.
    s.shape->setUserIndex2(static_cast<int>(slot));
    const ShapeId id{slot, s.generation};
    // The subtraction gives the body's place in w.bodies, so body must point into that list.
    // Keeping the index rather than the pointer means that the link does not depend on where the
    // list's storage lies.
    const std::uint32_t bodySlot = body ? static_cast<std::uint32_t>(body - w.bodies.data()) : kNone;
    s.body = bodySlot;
    // There are two ways to be in the world. A trigger, or a shape without a body, has a collision
    // object of its own; a solid shape on a body has none and becomes a child of the body's
    // compound through rebuildBody. CF_NO_CONTACT_RESPONSE lets a trigger report overlaps without
    // pushing.
    if (s.isTrigger || bodySlot == kNone) {
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.shape.get());
        s.object->setUserIndex(static_cast<int>(slot));
        s.object->setUserIndex2(kShapeObject);
        s.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    (s.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    }
    w.shapes[slot] = std::move(s);
    ShapeRec& rec = w.shapes[slot];
    // The record is in its slot by now and the id joins the body's list before the rebuild, which
    // is given just the body. Triggers are listed as well, but the compound does not hold them, so
    // they need no rebuild.
    if (body) {
        body->shapes.push_back(id);
        if (!rec.isTrigger)
            w.rebuildBody(*body);
    }
    w.refreshShape(rec);
    w.addShapeObject(rec);
    return id;
}

} // namespace

// Here local is relative to the body's frame, whereas createStaticShape takes a world pose. An id
// that names no body is refused with a warning instead of falling back to a static shape.
ShapeId PhysicsWorld::createShape(const ShapeDesc& desc, BodyId body, const RigidTransform& local) {
    BodyRec* b = impl_->bodyRec(body);
    if (!b) {
        impl_->warn("shape on " + quoted(desc.name) + ": its body does not exist; the shape is skipped");
        return {};
    }
    return makeShape(*impl_, desc, b, local);
}

ShapeId PhysicsWorld::createStaticShape(const ShapeDesc& desc, const RigidTransform& world) {
    return makeShape(*impl_, desc, nullptr, world);
}

// The order matters: pairs end while the record is whole, the object leaves the world, the body's
// compound is rebuilt without the shape, and after that the geometry is freed. An id with no live
// record is ignored silently.
void PhysicsWorld::destroyShape(ShapeId id) {
    Impl& w = *impl_;
    ShapeRec* s = w.shapeRec(id);
    if (!s)
        return;
    w.endPairsOf(id.index);
    w.removeShapeObject(*s);
    if (s->body != kNone) {
        BodyRec& b = w.bodies[s->body];
        b.shapes.erase(std::remove(b.shapes.begin(), b.shapes.end(), id), b.shapes.end());
        const bool wasSolid = !s->isTrigger;
        s->alive = false; // out of the compound before its geometry goes
        if (wasSolid)
            w.rebuildBody(b);
    }
    s->alive = false;
    w.shapeChanged(id.index);
    // Freed from the outside in: the object points at the shape, and a mesh shape points at the
    // storage.
    s->object.reset();
    s->shape.reset();
    s->mesh.reset();
    s->user = nullptr;
    w.freeShapes.push_back(id.index);
}

bool PhysicsWorld::isValid(ShapeId shape) const {
    return impl_->shapeRec(shape) != nullptr;
}

// Moves a shape in place, keeping its body and its pairs. The placement is relative to the body if
// there is one, otherwise to the world.
void PhysicsWorld::setShapePlacement(ShapeId id, const RigidTransform& placement) {
    Impl& w = *impl_;
    ShapeRec* s = w.shapeRec(id);
    if (!s)
        return;
    if (!finite(placement)) {
        w.warn("shape on " + quoted(s->name) + ": placement " + vecText(placement.position) +
               " is not finite; refused");
        return;
    }
    s->placement = placement;
    // A childIndex of 0 or more means that the shape currently sits in the body's compound. Just
    // that child is then moved, which spares a full rebuild.
    if (s->solidOnBody() && s->childIndex >= 0) {
        BodyRec& b = w.bodies[s->body];
        // The compound's origin is the centre of mass, so that offset is taken off. With
        // centerOfMass (0, 1, 0), an unrotated placement at (0, 1.5, 0) and centre (0, 0.25, 0),
        // the child lands at 1.75 - 1 = 0.75 on Y.
        const RigidTransform child =
            compose(translation(-b.centerOfMass), compose(placement, translation(s->center)));
        // The last argument has the compound recompute its local bounds at once; updateSingleAabb
        // then passes them on to the broadphase, without which contacts could be looked for at the
        // old place.
        b.compound->updateChildTransform(s->childIndex, toBt(child), true);
        if (b.rb->isInWorld())
            w.world->updateSingleAabb(b.rb.get());
    }
    w.refreshShape(*s);
}

RigidTransform PhysicsWorld::shapePlacement(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    return s ? s->placement : RigidTransform{};
}

// Steps back from worldCentre by the centre offset, along the shape's own turned axes: an
// unrotated worldCentre of (5, 1, 0) with centre (0, 1, 0) gives (5, 0, 0).
RigidTransform PhysicsWorld::shapeWorldPose(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    if (!s)
        return {};
    return compose(s->worldCentre, translation(-s->center));
}

// Takes a live shape from wherever it is to another body, or, when body names none, to the world
// as a static shape. The id, user pointer and creation order are kept. Both refusals come before
// the first change, so a refused call leaves the shape as it was.
void PhysicsWorld::attachShape(ShapeId id, BodyId body, const RigidTransform& placement) {
    Impl& w = *impl_;
    ShapeRec* s = w.shapeRec(id);
    if (!s)
        return;
    if (!finite(placement)) {
        w.warn("shape on " + quoted(s->name) + ": placement is not finite; refused");
        return;
    }
    BodyRec* target = w.bodyRec(body);
    if (target && s->type == ShapeType::Mesh && !target->isKinematic) {
        w.warn("mesh on " + quoted(s->name) +
               ": a triangle mesh cannot move on a dynamic body; it stays where it is");
        return;
    }
    w.endPairsOf(id.index);
    if (s->body != kNone) {
        BodyRec& old = w.bodies[s->body];
        old.shapes.erase(std::remove(old.shapes.begin(), old.shapes.end(), id), old.shapes.end());
        // Cleared before the rebuild so that the old body and the shape no longer name each other
        // when the compound is remade.
        s->body = kNone;
        if (!s->isTrigger)
            w.rebuildBody(old);
    }
    w.removeShapeObject(*s);
    s->placement = placement;
    s->body = target ? static_cast<std::uint32_t>(target - w.bodies.data()) : kNone;
    // A solid shape on a body lives in the compound, so its own object goes; it was taken out of
    // the world just above, before being freed.
    if (target && !s->isTrigger) {
        s->object.reset();
        target->shapes.push_back(id);
        w.rebuildBody(*target);
        w.shapeChanged(id.index);
        return;
    }
    // A solid shape coming off a body has no object yet, while a trigger or a static shape still
    // has its own and keeps it.
    if (!s->object) {
        s->object = std::make_unique<btCollisionObject>();
        s->object->setCollisionShape(s->shape.get());
        s->object->setUserIndex(static_cast<int>(id.index));
        s->object->setUserIndex2(kShapeObject);
    }
    s->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 (s->isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    if (target)
        target->shapes.push_back(id);
    w.refreshShape(*s);
    w.addShapeObject(*s);
}

void PhysicsWorld::shapeBounds(ShapeId id, Vec3& lo, Vec3& hi) const {
    const ShapeRec* s = impl_->shapeRec(id);
    lo = s ? s->boundsLo : Vec3{0.0f};
    hi = s ? s->boundsHi : Vec3{0.0f};
}

BodyId PhysicsWorld::shapeBody(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    return s && s->body != kNone ? impl_->bodyIdOf(s->body) : BodyId{};
}

// Swaps the geometry while keeping the shape's kind, name, layer, placement and id; type and name
// in the given description are overwritten. The new shape is complete before the old one is
// touched, so false means that nothing changed.
bool PhysicsWorld::setShapeGeometry(ShapeId id, const ShapeDesc& geometry) {
    Impl& w = *impl_;
    ShapeRec* s = w.shapeRec(id);
    if (!s)
        return false;
    ShapeDesc desc = geometry;
    desc.type = s->type;
    desc.name = s->name;
    if (s->type == ShapeType::Mesh && desc.mesh.vertices.empty()) {
        w.warn("mesh on " + quoted(s->name) + ": new geometry has no triangles; kept the old one");
        return false;
    }
    ShapeRec fresh;
    fresh.layer = s->layer;
    const bool dynamicBody = s->body != kNone && !w.bodies[s->body].isKinematic;
    if (!w.buildGeometry(fresh, desc, dynamicBody))
        return false;
    fresh.shape->setUserIndex2(static_cast<int>(id.index));
    // The old geometry is held in locals until the function returns, because the compound or the
    // object still points at it until the steps below put the new shape in its place.
    std::unique_ptr<btCollisionShape> old = std::move(s->shape);
    std::unique_ptr<MeshStorage> oldMesh = std::move(s->mesh);
    s->shape = std::move(fresh.shape);
    s->mesh = std::move(fresh.mesh);
    s->center = fresh.center;
    s->half = fresh.half;
    s->radius = fresh.radius;
    s->halfSegment = fresh.halfSegment;
    s->axis = fresh.axis;
    if (s->solidOnBody()) {
        w.rebuildBody(w.bodies[s->body]);
    } else if (s->object) {
        // The object leaves the world for the swap and comes back with the new bounds. Remembering
        // whether it was there keeps a disabled shape from being added.
        const bool inWorld = s->objectInWorld;
        w.removeShapeObject(*s);
        s->object->setCollisionShape(s->shape.get());
        w.refreshShape(*s);
        if (inWorld)
            w.addShapeObject(*s);
    }
    w.refreshShape(*s);
    return true;
}

// An unknown id also answers Box, so use isValid when the difference matters.
ShapeType PhysicsWorld::shapeType(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    return s ? s->type : ShapeType::Box;
}
bool PhysicsWorld::isTrigger(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    return s && s->isTrigger;
}

// Changing kind on a body also changes how the shape is held: a trigger needs its own object, a
// solid one a place in the compound. Pairs are ended first, while the shape still counts as its
// old kind.
void PhysicsWorld::setTrigger(ShapeId id, bool trigger) {
    Impl& w = *impl_;
    ShapeRec* s = w.shapeRec(id);
    if (!s || s->isTrigger == trigger)
        return;
    w.endPairsOf(id.index);
    w.removeShapeObject(*s);
    s->isTrigger = trigger;
    if (trigger)
        w.noteTrigger(id.index);
    if (s->body != kNone) {
        if (trigger) {
            s->object = std::make_unique<btCollisionObject>();
            s->object->setCollisionShape(s->shape.get());
            s->object->setUserIndex(static_cast<int>(id.index));
            s->object->setUserIndex2(kShapeObject);
            s->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
        } else {
            s->object.reset();
        }
        // Needed in both directions: the compound loses the shape when it becomes a trigger and
        // gains it when it becomes solid.
        w.rebuildBody(w.bodies[s->body]);
    } else {
        // A shape without a body has its object whether or not it is a trigger, so changing the
        // flags is enough.
        s->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                     (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    }
    w.refreshShape(*s);
    w.addShapeObject(*s);
}

bool PhysicsWorld::isEnabled(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    return s && s->enabled;
}

// Disabling ends the shape's pairs before the flag changes. A solid shape on a body enters or
// leaves through a rebuild of the compound; others have their own object added or removed, and the
// object itself is kept for later.
void PhysicsWorld::setEnabled(ShapeId id, bool enabled) {
    Impl& w = *impl_;
    ShapeRec* s = w.shapeRec(id);
    if (!s || s->enabled == enabled)
        return;
    if (!enabled)
        w.endPairsOf(id.index);
    s->enabled = enabled;
    if (s->solidOnBody()) {
        w.rebuildBody(w.bodies[s->body]);
    } else if (enabled) {
        w.refreshShape(*s);
        w.addShapeObject(*s);
    } else {
        w.removeShapeObject(*s);
    }
    w.shapeChanged(id.index);
}

int PhysicsWorld::layer(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    return s ? s->layer : 0;
}

// A layer outside 0..31 is refused and the old one stays, unlike at creation, where layer 0 is
// used instead.
void PhysicsWorld::setLayer(ShapeId id, int layer) {
    Impl& w = *impl_;
    ShapeRec* s = w.shapeRec(id);
    if (!s || s->layer == layer)
        return;
    if (layer < 0 || layer > 31) {
        w.warn("shape on " + quoted(s->name) + ": layer " + std::to_string(layer) + " is not 0..31; kept " +
               std::to_string(s->layer));
        return;
    }
    w.endPairsOf(id.index);
    s->layer = layer;
    s->shape->setUserIndex(layer);
    // The shape is put into the world afresh so that its new layer is taken up; a disabled one has
    // no object in the world and gets it when it is enabled.
    if (s->solidOnBody()) {
        w.rebuildBody(w.bodies[s->body]);
    } else if (s->objectInWorld) {
        w.removeShapeObject(*s);
        w.addShapeObject(*s);
    }
}

// The pointer is handed back as it was given and is not owned here. PhysicsSystem reads it as the
// shape's Collider, and it is null for an unknown id.
void* PhysicsWorld::shapeUser(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    return s ? s->user : nullptr;
}
void PhysicsWorld::setShapeUser(ShapeId id, void* user) {
    if (ShapeRec* s = impl_->shapeRec(id))
        s->user = user;
}
std::uint64_t PhysicsWorld::creationOrder(ShapeId id) const {
    const ShapeRec* s = impl_->shapeRec(id);
    return s ? s->seq : 0;
}

} // namespace engine
