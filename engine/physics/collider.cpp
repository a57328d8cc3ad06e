/*
 * Ties scene colliders to shapes in the physics world. Each subclass describes its geometry in
 * unscaled object units; Collider scales that, places it relative to the attached body or to the
 * world, and keeps the resulting shape handle. Enabling makes the shape or switches an existing
 * one back on, disabling only switches it off, and destroying ends its pairs and frees it.
 * Geometry setters store the new value, push it through geometryChanged, and restore the old one
 * if the world refuses. The cached body, placement, layer and change count record what the shape
 * was last matched to.
 */
#include "engine/physics/collider.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"

#include <algorithm>
#include <cmath>

namespace engine {

Collider::~Collider() {
    // Objects torn down without their lifecycle (an engine going away) still leave no shape
    // that names this collider.
    if (system_ && shape_) {
        // After onDestroy shape_ is empty, so this runs only when that call was missed.
        system_->remove(*this);
        system_->world().destroyShape(shape_);
    }
}

// Copies the authored flag but not shape_, system_ or the cached placement: two colliders holding
// one shape handle would both destroy it.
Collider& Collider::operator=(const Collider& other) {
    Behaviour::operator=(other);
    isTrigger_ = other.isTrigger_;
    return *this;
}

PhysicsSystem* Collider::system() const {
    return system_;
}

// body_ is only a cache, so the world is asked whether the shape still sits on that body's current
// id; if not, the answer is null, as for a static collider.
Rigidbody* Collider::attachedRigidbody() const {
    // The body it was placed on, while that body is live.
    return body_ && body_->body() && system_ && system_->world().shapeBody(shape_) == body_->body() ? body_
                                                                                                    : nullptr;
}

Vec3 Collider::boundsMin() const {
    // Without a shape both corners stay at the origin, so the caller gets an empty box there.
    Vec3 lo{0.0f}, hi{0.0f};
    if (system_ && shape_)
        system_->world().shapeBounds(shape_, lo, hi);
    return lo;
}

Vec3 Collider::boundsMax() const {
    Vec3 lo{0.0f}, hi{0.0f};
    if (system_ && shape_)
        system_->world().shapeBounds(shape_, lo, hi);
    return hi;
}

void Collider::setIsTrigger(bool trigger) {
    if (isTrigger_ == trigger)
        return;
    isTrigger_ = trigger;
    if (system_ && shape_) {
        system_->world().setTrigger(shape_, trigger);
        // Events raised by the switch go out before the setter returns.
        system_->deliverEvents();
    }
}

// Turns the subclass's description into what the world is given. The centre takes the signed scale
// and box sizes its absolute value: with scale (-2, 1, 1), centre (1, 0, 0) becomes (-2, 0, 0) and
// size (1, 1, 1) becomes (2, 1, 1).
ShapeDesc Collider::scaledDescription() const {
    ShapeDesc d = describe();
    const Vec3 s = transform().lossyScale();
    const Vec3 a = glm::abs(s);
    d.center *= s;
    switch (d.type) {
    case ShapeType::Box:
        d.size *= a;
        break;
    case ShapeType::Sphere:
        // A sphere cannot stretch, so the largest axis wins: radius 0.5 under scale (1, 3, 2)
        // becomes 1.5.
        d.radius *= std::max({a.x, a.y, a.z});
        break;
    case ShapeType::Capsule: {
        // Height follows the scale along the capsule's axis, radius the larger of the other two.
        // For direction 1 and scale (2, 3, 1), height 2 becomes 6 and radius 0.5 becomes 1.
        const int axis = std::clamp(static_cast<int>(d.direction), 0, 2);
        d.height *= a[axis];
        d.radius *= std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
        break;
    }
    case ShapeType::Mesh:
        // The signed scale mirrors the mesh on a negative axis. The description holds its own copy
        // of the vertices, so the authored ones stay unscaled.
        for (Vec3& v : d.mesh.vertices)
            v *= s;
        break;
    }
    d.name = gameObject().path();
    d.isTrigger = isTrigger_;
    d.layer = gameObject().layer;
    // Lets a shape lead back to its collider, which is why the shape must not outlive it.
    d.user = const_cast<Collider*>(this);
    return d;
}

// Needs system_ to be set. The shape may come back empty when the geometry is bad; geometryChanged
// then tries again after the next edit.
void Collider::makeShape() {
    PhysicsWorld& w = system_->world();
    Rigidbody* body = system_->attachedBodyFor(*this);
    const Transform& t = transform();
    RigidTransform placement{t.position(), t.rotation()};
    if (body) {
        const Transform& bt = body->transform();
        // The conjugate of a unit quaternion is its inverse, so this gives the pose in the body's
        // frame. With the body at (10, 0, 0) turned 90 degrees about y, a collider at (10, 0, -2)
        // lands at (2, 0, 0). The body's scale plays no part: the offset stays in world units.
        const Quat inv = glm::conjugate(bt.rotation());
        placement = {inv * (placement.position - bt.position()), glm::normalize(inv * placement.rotation)};
    }
    const ShapeDesc d = scaledDescription();
    shape_ = body ? w.createShape(d, body->body(), placement) : w.createStaticShape(d, placement);
    // Recorded only if the shape really ended up on a body.
    body_ = shape_ && body && w.shapeBody(shape_) ? body : nullptr;
    placement_ = placement;
    scale_ = t.lossyScale();
    layer_ = gameObject().layer;
    syncedChange_ = t.changeCount();
}

// Moves the existing shape to another body, or makes it static when there is none, without
// resizing it.
void Collider::attachTo(Rigidbody* body) {
    if (!shape_)
        return;
    PhysicsWorld& w = system_->world();
    const Transform& t = transform();
    RigidTransform placement{t.position(), t.rotation()};
    if (body && body->body()) {
        const Transform& bt = body->transform();
        const Quat inv = glm::conjugate(bt.rotation());
        placement = {inv * (placement.position - bt.position()), glm::normalize(inv * placement.rotation)};
        w.attachShape(shape_, body->body(), placement);
    } else {
        // An empty body id makes the shape static, with its placement in world space.
        w.attachShape(shape_, {}, placement);
    }
    // A refused attachment (a mesh on a dynamic body) leaves the shape where it was.
    const BodyId now = w.shapeBody(shape_);
    body_ = body && now == body->body() ? body : nullptr;
    // Read back from the world, because after a refusal the placement computed above is not the
    // one in force.
    placement_ = w.shapePlacement(shape_);
    syncedChange_ = t.changeCount();
}

// The order matters: ending the pairs comes first, then the events about this shape are flushed
// while it still exists, and only then is it destroyed. Clearing the handle makes a second call do
// nothing.
void Collider::dropShape() {
    if (!shape_)
        return;
    PhysicsWorld& w = system_->world();
    w.endPairs(shape_);
    system_->flushEventsOf(shape_);
    w.destroyShape(shape_);
    shape_ = {};
    body_ = nullptr;
}

void Collider::onEnable() {
    system_ = &gameObject().engine().subsystem<PhysicsSystem>();
    system_->add(*this);
    if (!shape_) {
        makeShape();
        return;
    }
    PhysicsWorld& w = system_->world();
    w.setEnabled(shape_, true);
    // The hierarchy may have changed while the collider was off, so the body is looked up afresh.
    attachTo(system_->attachedBodyFor(*this));
    // Must follow attachTo, which has just stored the current count.
    syncedChange_ = ~0ull; // a scale change while it was off is picked up at the next step
    if (layer_ != gameObject().layer) {
        layer_ = gameObject().layer;
        w.setLayer(shape_, layer_);
    }
    system_->deliverEvents();
}

// Keeps the shape and system_, so that enabling again can reuse them. A null system_ means it was
// never enabled.
void Collider::onDisable() {
    if (!system_)
        return;
    system_->remove(*this);
    if (shape_) {
        system_->world().setEnabled(shape_, false);
        system_->deliverEvents();
    }
}

void Collider::onDestroy() {
    if (!system_)
        return;
    // A collider already disabled reaches remove a second time here.
    system_->remove(*this);
    dropShape();
}

// True means the setter may keep its value. Before the collider is enabled there is nothing to
// refuse it; makeShape reads the value later.
bool Collider::geometryChanged() {
    if (!system_ || !attached())
        return true;
    if (!shape_) {
        // It was skipped for bad geometry; the new one may do.
        if (isActiveAndEnabled())
            makeShape();
        // True even if makeShape failed again, so bad geometry can be mended over several setter
        // calls.
        return true;
    }
    return system_->world().setShapeGeometry(shape_, scaledDescription());
}

GameObject* Collision::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}
Transform* Collision::transform() const {
    return collider ? &collider->transform() : nullptr;
}

// Shapes.

void BoxCollider::setCenter(Vec3 c) {
    // Stored before the check because geometryChanged reads the members through describe; the
    // setters below work the same way.
    const auto old = center_;
    center_ = c;
    if (!geometryChanged())
        center_ = old;
}
void BoxCollider::setSize(Vec3 s) {
    const auto old = size_;
    size_ = s;
    if (!geometryChanged())
        size_ = old;
}
BoxCollider& BoxCollider::operator=(const BoxCollider& other) {
    Collider::operator=(other);
    center_ = other.center_;
    size_ = other.size_;
    return *this;
}
ShapeDesc BoxCollider::describe() const {
    ShapeDesc d;
    d.type = ShapeType::Box;
    d.center = center_;
    d.size = size_;
    return d;
}

void SphereCollider::setCenter(Vec3 c) {
    const auto old = center_;
    center_ = c;
    if (!geometryChanged())
        center_ = old;
}
void SphereCollider::setRadius(float r) {
    const auto old = radius_;
    radius_ = r;
    if (!geometryChanged())
        radius_ = old;
}
SphereCollider& SphereCollider::operator=(const SphereCollider& other) {
    Collider::operator=(other);
    center_ = other.center_;
    radius_ = other.radius_;
    return *this;
}
ShapeDesc SphereCollider::describe() const {
    ShapeDesc d;
    d.type = ShapeType::Sphere;
    d.center = center_;
    d.radius = radius_;
    return d;
}

void CapsuleCollider::setCenter(Vec3 c) {
    const auto old = center_;
    center_ = c;
    if (!geometryChanged())
        center_ = old;
}
void CapsuleCollider::setRadius(float r) {
    const auto old = radius_;
    radius_ = r;
    if (!geometryChanged())
        radius_ = old;
}
void CapsuleCollider::setHeight(float h) {
    const auto old = height_;
    height_ = h;
    if (!geometryChanged())
        height_ = old;
}
void CapsuleCollider::setDirection(int axis) {
    // Refused before it is stored, since the value later picks a scale component and is cast to
    // the enum.
    if (axis < 0 || axis > 2) {
        Log::warning("physics: capsule on '" +
                     (attached() ? gameObject().path() : std::string("(detached)")) + "': direction " +
                     std::to_string(axis) + " is not 0, 1 or 2; kept " + std::to_string(direction_));
        return;
    }
    const int old = direction_;
    direction_ = axis;
    if (!geometryChanged())
        direction_ = old;
}
CapsuleCollider& CapsuleCollider::operator=(const CapsuleCollider& other) {
    Collider::operator=(other);
    center_ = other.center_;
    radius_ = other.radius_;
    height_ = other.height_;
    direction_ = other.direction_;
    return *this;
}
ShapeDesc CapsuleCollider::describe() const {
    ShapeDesc d;
    d.type = ShapeType::Capsule;
    d.center = center_;
    d.radius = radius_;
    d.height = height_;
    d.direction = static_cast<CapsuleDirection>(direction_);
    return d;
}

// Replaces both arrays before the world sees either, so new vertices are never checked against old
// indices. On refusal the old arrays are moved back without copying.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    auto oldVertices = std::move(vertices_);
    auto oldTriangles = std::move(triangles_);
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    if (!geometryChanged()) {
        vertices_ = std::move(oldVertices);
        triangles_ = std::move(oldTriangles);
    }
}
// The current triangles stay and must suit the new vertices; when both change, use setMesh.
void MeshCollider::setVertices(std::vector<Vec3> vertices) {
    auto old = std::move(vertices_);
    vertices_ = std::move(vertices);
    if (!geometryChanged())
        vertices_ = std::move(old);
}
void MeshCollider::setTriangles(std::vector<int> triangles) {
    auto old = std::move(triangles_);
    triangles_ = std::move(triangles);
    if (!geometryChanged())
        triangles_ = std::move(old);
}
MeshCollider& MeshCollider::operator=(const MeshCollider& other) {
    Collider::operator=(other);
    vertices_ = other.vertices_;
    triangles_ = other.triangles_;
    return *this;
}
ShapeDesc MeshCollider::describe() const {
    ShapeDesc d;
    d.type = ShapeType::Mesh;
    d.mesh.vertices = vertices_;
    d.mesh.indices.reserve(triangles_.size());
    for (int i : triangles_)
        // A negative index names no vertex; the world drops such triangles with a line.
        d.mesh.indices.push_back(i < 0 ? 0xffffffffu : static_cast<std::uint32_t>(i));
    return d;
}

// Values are registered with their setters, so a write through reflection reaches the live shape
// and can be refused just as in code.
KARVOSSA_REFLECT(Collider) {
    reflect::Class<Collider>("Collider")
        .base<Behaviour>()
        .property("isTrigger", &Collider::isTrigger, &Collider::setIsTrigger);
    reflect::Class<BoxCollider>("BoxCollider")
        .base<Collider>()
        .property("center", &BoxCollider::center, &BoxCollider::setCenter)
        .property("size", &BoxCollider::size, &BoxCollider::setSize);
    reflect::Class<SphereCollider>("SphereCollider")
        .base<Collider>()
        .property("center", &SphereCollider::center, &SphereCollider::setCenter)
        .property("radius", &SphereCollider::radius, &SphereCollider::setRadius);
    reflect::Class<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .property("center", &CapsuleCollider::center, &CapsuleCollider::setCenter)
        .property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius)
        .property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight)
        .property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
    // Vertices and triangles are separate properties here, so each write is checked against the
    // other's current value.
    reflect::Class<MeshCollider>("MeshCollider")
        .base<Collider>()
        .property("vertices", &MeshCollider::vertices, &MeshCollider::setVertices)
        .property("triangles", &MeshCollider::triangles, &MeshCollider::setTriangles);
}

} // namespace engine
