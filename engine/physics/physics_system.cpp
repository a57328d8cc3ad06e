/*
 * Ties the scene's components to a PhysicsWorld. Each fixed step carries transforms that code
 * changed into the world, steps it, writes the poses of awake dynamic bodies back and turns
 * contact events into Behaviour callbacks. Change counts remembered on bodies and colliders keep
 * the two directions apart, so that a pose written by the simulation is not taken for a move by
 * code. A shape's user pointer leads back to its Collider, for events and query hits alike. The
 * Physics functions at the end forward to the current engine's system or settings.
 */
#include "engine/physics/physics_system.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/reflect/reflect.h"

#include <algorithm>

namespace engine {

namespace {

// Metres a kinematic body may move in one step and still push (250 m/s at 0.02 s).
constexpr float kLongestSweep = 5.0f;

// Each component keeps its place in the system's list (the member `slot`).
template <class T> void addTo(std::vector<T*>& list, T& item, int T::*slot) {
    // A slot of 0 or more means that the item is listed, so adding it twice does nothing. An item
    // must therefore start with a negative slot.
    if (item.*slot >= 0)
        return;
    item.*slot = static_cast<int>(list.size());
    list.push_back(&item);
}

// Removes in constant time by moving the last item into the gap: taking B out of A, B, C, D leaves
// A, D, C, and D's slot becomes 1. An item that is not at the place its slot names is left alone,
// so removing twice does nothing.
template <class T> void removeFrom(std::vector<T*>& list, T& item, int T::*slot) {
    const int index = item.*slot;
    if (index < 0 || index >= static_cast<int>(list.size()) || list[static_cast<std::size_t>(index)] != &item)
        return;
    // Nothing depends on the order of these lists: events come in the world's order.
    T* last = list.back();
    list[static_cast<std::size_t>(index)] = last;
    last->*slot = index;
    list.pop_back();
    // Has to come after the move: when the item is itself the last one, the code above has just
    // written index into this same slot.
    item.*slot = -1;
}

// Counts the ancestors: 0 for a root object, 2 for a grandchild.
int depthOf(const GameObject& g) {
    int d = 0;
    for (const GameObject* p = g.parent(); p; p = p->parent())
        ++d;
    return d;
}

} // namespace

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) {
    world_.setLogSink([](std::string_view line) { Log::warning("physics: " + std::string(line)); });
    // Starting b at a sets each pair of layers once, a layer with itself included: 528 calls for
    // 32 layers instead of 1024.
    const ProjectSettings& settings = engine.settings();
    for (int a = 0; a < 32; ++a)
        for (int b = a; b < 32; ++b)
            world_.setLayersCollide(a, b, settings.layersCollide(a, b));
}

PhysicsSystem::~PhysicsSystem() = default;

// From here on fixedStep does nothing; components can still take themselves off the lists.
void PhysicsSystem::shutdown() {
    shutDown_ = true;
}

void PhysicsSystem::fixedStep() {
    if (shutDown_)
        return;
    // Moves made by code go in first so that the step works with them. The events they cause are
    // told before the step adds its own.
    syncToWorld();
    deliverEvents(); // pairs ended by layer changes and moves between bodies
    world_.step(engine_.time().fixedDeltaTime);
    syncFromWorld();
    deliverEvents();
}

std::uint64_t PhysicsSystem::linkVersion() const {
    // Both counters only grow, so their sum changes whenever either does.
    return engine_.hierarchyChanges() + bodyChanges_;
}

Rigidbody* PhysicsSystem::bodyFor(Collider& c) {
    // The walk up the hierarchy is only needed after the hierarchy or the set of bodies changed.
    const std::uint64_t version = linkVersion();
    // The answer is kept per collider together with the version it was found at. A null answer is
    // kept too, so a collider without a body does not repeat the walk either.
    if (c.bodyVersion_ != version) {
        c.expectedBody_ = attachedBodyFor(c);
        c.bodyVersion_ = version;
    }
    return c.expectedBody_;
}

// Bodies go first, then colliders, whose placements are measured from their bodies, then joints
// and vehicles, which refresh once both are up to date.
void PhysicsSystem::syncToWorld() {
    // Bodies whose transforms code moved. By index: a sync adds and removes no body or collider.
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody* b = bodies_[i];
        const Transform& t = b->transform();
        if (!b->body_)
            continue;
        const std::uint64_t change = t.changeCount();
        // After writing a simulated pose, syncFromWorld stores the new count here, so a difference
        // means that something else has changed the transform since.
        if (change == b->syncedChange_)
            continue;
        // Scale is left out of the pose; it reaches the world through the colliders' geometry
        // below.
        const RigidTransform pose{t.position(), t.rotation()};
        // A kinematic body moved by code sweeps there, pushing what is in the way; one put
        // somewhere far in one go (a spawn, a reset) jumps instead of flinging things.
        if (b->isKinematic_ &&
            glm::length(pose.position - world_.bodyPose(b->body_).position) > kLongestSweep)
            world_.teleportKinematic(b->body_, pose);
        else
            world_.setBodyPose(b->body_, pose);
        b->syncedChange_ = change;
    }
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (!c->shape_)
            continue;
        // Tested before the change count because a change of layer leaves the transform, and so
        // its count, as it was.
        if (c->gameObject().layer != c->layer_) {
            c->layer_ = c->gameObject().layer;
            world_.setLayer(c->shape_, c->layer_);
        }
        // Moving, turning, scaling and re-parenting all show in the change count; a still
        // collider (most of a town) costs nothing here.
        const Transform& t = c->transform();
        const std::uint64_t change = t.changeCount();
        if (change == c->syncedChange_)
            continue;
        // Stored before the branches below, since several of them leave the loop early and the
        // change must count as handled on those paths too.
        c->syncedChange_ = change;
        // The world's shapes have no scale of their own, so a new scale means new geometry from
        // the scaled description. The scale is noted whatever setShapeGeometry answers: one that
        // the world refuses is not tried again until it changes.
        if (glm::length(t.lossyScale() - c->scale_) > 1e-6f) {
            c->scale_ = t.lossyScale();
            world_.setShapeGeometry(c->shape_, c->scaledDescription());
        }
        Rigidbody* body = bodyFor(*c);
        // Re-parenting, or a body that came or went, shows up here. A null body is a valid answer
        // and stands for a static collider.
        if (body != c->body_) {
            c->attachTo(body);
            continue;
        }
        // On its body's own object a collider sits at the body's frame whatever moves it.
        if (body && &body->gameObject() == &c->gameObject())
            continue;
        RigidTransform placement{t.position(), t.rotation()};
        if (body) {
            const Transform& bt = body->transform();
            // For a unit quaternion the conjugate is the inverse, which turns a world offset into
            // the body's frame. With the body at (10, 0, 0) turned 90 degrees about Y and the
            // collider at (10, 0, 2), the offset (0, 0, 2) becomes (-2, 0, 0).
            const Quat inv = glm::conjugate(bt.rotation());
            placement = {inv * (placement.position - bt.position()),
                         glm::normalize(inv * placement.rotation)};
        }
        // A child that merely rode along with its body has a new count but the same relative
        // placement, and the world is spared the call. The absolute value is there because q and
        // -q are the same rotation.
        const bool same = glm::length(placement.position - c->placement_.position) < 1e-6f &&
                          std::abs(glm::dot(placement.rotation, c->placement_.rotation)) > 1.0f - 1e-7f;
        if (!same) {
            c->placement_ = placement;
            world_.setShapePlacement(c->shape_, placement);
        }
    }
    for (std::size_t i = 0; i < joints_.size(); ++i)
        joints_[i]->refresh(world_);
    for (std::size_t i = 0; i < vehicles_.size(); ++i)
        vehicles_[i]->refresh();
}

// Writes back bodies that are simulated and awake. Kinematic ones are skipped since their
// transforms lead the world and not the other way round.
void PhysicsSystem::syncFromWorld() {
    // Parents before children: writing a parent moves its children's transforms.
    moving_.clear();
    for (Rigidbody* b : bodies_) {
        if (!b->body_ || b->isKinematic_ || world_.isSleeping(b->body_))
            continue;
        b->depth_ = depthOf(b->gameObject());
        // The second value is the body's place in this list. std::sort does not keep equal items
        // in order, so it settles ties and makes the order of writes at one depth repeatable.
        moving_.push_back({b->depth_, static_cast<int>(moving_.size()), b});
    }
    std::sort(moving_.begin(), moving_.end(), [](const MovingBody& x, const MovingBody& y) {
        return x.depth < y.depth || (x.depth == y.depth && x.order < y.order);
    });
    for (const MovingBody& m : moving_) {
        Rigidbody* b = m.body;
        const RigidTransform p = world_.bodyPose(b->body_);
        Transform& t = b->transform();
        // A body at the pose last written, whose transform nobody moved since, has nothing
        // to write.
        if (b->poseWritten_ && t.changeCount() == b->syncedChange_ && p.position == b->syncedPose_.position &&
            p.rotation == b->syncedPose_.rotation)
            continue;
        // The colliders that were in step with the body stay so: the write moves them with it.
        const std::vector<ShapeId>& shapes = world_.bodyShapes(b->body_);
        inStep_.clear();
        for (ShapeId s : shapes) {
            auto* c = static_cast<Collider*>(world_.shapeUser(s));
            // Must be asked before the write below, which changes the children's counts as well. A
            // collider that code has moved since the last sync gets a null entry, keeps its old
            // count and is picked up by the next syncToWorld.
            inStep_.push_back(c && c->shape_ == s && c->transform().changeCount() == c->syncedChange_ ? c
                                                                                                      : nullptr);
        }
        t.setPositionAndRotation(p.position, p.rotation);
        // Read after the write so that the write's own change is included: if it takes the count
        // from 7 to 8, then 8 is stored and the next syncToWorld sees nothing new.
        b->syncedChange_ = t.changeCount();
        b->syncedPose_ = p;
        b->poseWritten_ = true;
        // Without this, each collider of a moving body would look changed at the next step and
        // have its placement worked out again for nothing.
        for (Collider* c : inStep_)
            if (c)
                c->syncedChange_ = c->transform().changeCount();
    }
    // Comes after the loop so that the bodies' transforms are already written when the visuals are
    // placed.
    for (WheelVehicleBody* v : vehicles_)
        v->placeVisuals();
}

void PhysicsSystem::deliverEvents() {
    // A callback may lead back here. The inner call returns at once and the loop already running
    // picks up whatever was queued; a second loop would also overwrite event_ while it is being
    // delivered.
    if (delivering_)
        return;
    delivering_ = true;
    while (world_.popEvent(event_))
        deliver(event_);
    delivering_ = false;
}

// Delivers the queued events of one shape at once, ahead of the others and even in the middle of a
// delivery. Call it while the shape still exists, because deliver finds both colliders through
// shapeUser and drops the event when either is missing.
void PhysicsSystem::flushEventsOf(ShapeId shape) {
    // A local list rather than a member, since a callback may flush another shape while this loop
    // is still running.
    std::vector<ContactEvent> mine;
    world_.takeEventsInvolving(shape, mine);
    if (mine.empty())
        return;
    // Inside another delivery the flag goes back to true and the outer loop carries on with the
    // rest. Otherwise this call empties the queue itself, including what the callbacks have just
    // added.
    const bool outer = delivering_;
    delivering_ = true;
    for (const ContactEvent& e : mine)
        deliver(e);
    delivering_ = outer;
    if (!outer)
        deliverEvents();
}

namespace {

// The behaviours that hear about a collider's contacts: those on its own object and on
// its body's object, in component order, taken before any of them runs.
void receiversOf(Collider& c, std::vector<Ref<Behaviour>>& out) {
    auto collect = [&](GameObject& g) {
        for (const auto& component : g.components())
            if (auto* b = dynamic_cast<Behaviour*>(component.get()); b && !component->destroyed())
                out.emplace_back(b);
    };
    collect(c.gameObject());
    // When the body is on the collider's own object the second pass is skipped; otherwise the same
    // behaviours would be told twice.
    if (Rigidbody* body = c.attachedRigidbody(); body && &body->gameObject() != &c.gameObject())
        collect(body->gameObject());
}

template <class F>
void tell(ScratchVectors<Ref<Behaviour>>& scratch, Ref<Collider> self, Ref<Collider> other, F&& call) {
    // Tells the behaviours on self's side about other. The list is complete before the first call,
    // so components added by a callback do not hear this event.
    if (!self || !other)
        return;
    auto receivers = scratch.take();
    receiversOf(*self, receivers.items());
    for (const Ref<Behaviour>& r : receivers) {
        Behaviour* b = r.get();
        // Checked again for each receiver, because an earlier callback may have destroyed or
        // disabled this one, or destroyed the other collider.
        if (!b || !b->isActiveAndEnabled() || !other)
            continue;
        call(*b, *other);
    }
}

} // namespace

// The first shape's side hears the event before the second's. Both colliders are held as Ref, so
// that one destroyed by a callback is noticed before the second side is told.
void PhysicsSystem::deliver(const ContactEvent& e) {
    Ref<Collider> a = static_cast<Collider*>(world_.shapeUser(e.first));
    Ref<Collider> b = static_cast<Collider*>(world_.shapeUser(e.second));
    if (!a || !b)
        return;
    switch (e.type) {
    case ContactEventType::TriggerEnter:
        tell(receivers_, a, b, [](Behaviour& r, Collider& o) { r.onTriggerEnter(o); });
        tell(receivers_, b, a, [](Behaviour& r, Collider& o) { r.onTriggerEnter(o); });
        break;
    case ContactEventType::TriggerExit:
        tell(receivers_, a, b, [](Behaviour& r, Collider& o) { r.onTriggerExit(o); });
        tell(receivers_, b, a, [](Behaviour& r, Collider& o) { r.onTriggerExit(o); });
        break;
    case ContactEventType::CollisionEnter:
    case ContactEventType::CollisionExit: {
        const bool enter = e.type == ContactEventType::CollisionEnter;
        // What the callbacks are told lives in a pool, one per nested delivery, keeping its
        // storage for contact points.
        if (collisionDepth_ == collisions_.size())
            collisions_.push_back(std::make_unique<Collision>());
        // The reference is to the Collision itself, not to its place in the list. A nested
        // delivery may grow the list and move the pointers, and c stays good.
        Collision& c = *collisions_[collisionDepth_];
        ++collisionDepth_;
        // Gives the pool entry back on every way out of this case, an exception from a callback
        // included.
        struct Release {
            std::size_t& depth;
            ~Release() { --depth; }
        } release{collisionDepth_};
        // Fills c afresh for each side, since both share one object and the callbacks can reach it
        // in between. The sign turns the values round: a contact normal of (0, 1, 0) for the first
        // shape is (0, -1, 0) for the second. The other fields of a contact point are the same for
        // both.
        auto side = [&](Ref<Collider> self, Ref<Collider> other, float sign) {
            if (!self || !other)
                return;
            c.collider = other.get();
            c.rigidbody = other->attachedRigidbody();
            c.relativeVelocity = e.relativeVelocity * sign;
            c.impulse = e.impulse * sign;
            c.contacts = e.contacts;
            for (ContactPoint& p : c.contacts)
                p.normal *= sign;
            tell(receivers_, self, other, [&](Behaviour& r, Collider& o) {
                c.collider = &o;
                if (enter)
                    r.onCollisionEnter(c);
                else
                    r.onCollisionExit(c);
            });
        };
        // The event's values are the first shape's view; the second sees them reversed.
        side(a, b, 1.0f);
        side(b, a, -1.0f);
        break;
    }
    }
}

// Finds the nearest usable body, starting at the collider's own object. A Rigidbody that is
// disabled, or has no body in the world, is passed over and the walk goes on: a collider under a
// disabled body inside a car belongs to the car's body.
Rigidbody* PhysicsSystem::attachedBodyFor(const Collider& c) const {
    for (const GameObject* g = &c.gameObject(); g; g = g->parent()) {
        Rigidbody* r = g->getComponent<Rigidbody>();
        if (r && r->body_ && r->isActiveAndEnabled())
            return r;
    }
    return nullptr;
}

// Applies a change of bodies at once instead of at the next step. It asks attachedBodyFor
// directly, leaving bodyFor's stored answer aside, and then delivers the events that the moves
// have queued.
void PhysicsSystem::reattachColliders(GameObject& root) {
    for (Collider* c : root.getComponentsInChildren<Collider>(true))
        if (c->shape_ && attachedBodyFor(*c) != c->body_)
            c->attachTo(attachedBodyFor(*c));
    deliverEvents();
}

void PhysicsSystem::add(Collider& c) {
    addTo(colliders_, c, &Collider::index_);
}
void PhysicsSystem::remove(Collider& c) {
    removeFrom(colliders_, c, &Collider::index_);
}
void PhysicsSystem::add(Rigidbody& b) {
    // Raises linkVersion, so bodyFor looks again for each collider's body. Removal does the same;
    // colliders, joints and vehicles need not, as they do not change which body a collider finds.
    ++bodyChanges_;
    addTo(bodies_, b, &Rigidbody::index_);
}
void PhysicsSystem::remove(Rigidbody& b) {
    ++bodyChanges_;
    removeFrom(bodies_, b, &Rigidbody::index_);
}
void PhysicsSystem::add(Joint& j) {
    addTo(joints_, j, &Joint::index_);
}
void PhysicsSystem::remove(Joint& j) {
    removeFrom(joints_, j, &Joint::index_);
}
void PhysicsSystem::add(WheelVehicleBody& v) {
    addTo(vehicles_, v, &WheelVehicleBody::index_);
}
void PhysicsSystem::remove(WheelVehicleBody& v) {
    removeFrom(vehicles_, v, &WheelVehicleBody::index_);
}

// The body is looked up through the collider now, not taken from the hit, and is null for a
// collider without one.
RaycastHit PhysicsSystem::toHit(const RayHit& h) const {
    RaycastHit out;
    out.point = h.point;
    out.normal = h.normal;
    out.distance = h.distance;
    out.collider = static_cast<Collider*>(h.shapeUser);
    out.rigidbody = out.collider ? out.collider->attachedRigidbody() : nullptr;
    return out;
}

std::optional<RaycastHit> PhysicsSystem::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                 std::uint32_t layerMask, TriggerHandling triggers) {
    auto h = world_.raycast(origin, direction, maxDistance, layerMask, triggers);
    // A hit on a shape without a user pointer has no Collider to report and is answered as no hit.
    if (!h || !h->shapeUser)
        return std::nullopt;
    return toHit(*h);
}

// The hits stay in the order the world gave them; those without a collider are left out, so there
// may be fewer than the world found.
std::vector<RaycastHit> PhysicsSystem::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                  std::uint32_t layerMask, TriggerHandling triggers) {
    std::vector<RayHit> hits;
    world_.raycastAll(origin, direction, maxDistance, layerMask, triggers, hits);
    std::vector<RaycastHit> out;
    out.reserve(hits.size());
    for (const RayHit& h : hits)
        if (h.shapeUser)
            out.push_back(toHit(h));
    return out;
}

namespace {

// Gives one entry per shape in the order of the list, skipping shapes without a user pointer.
std::vector<Collider*> collidersOf(PhysicsWorld& w, const std::vector<ShapeId>& shapes) {
    std::vector<Collider*> out;
    out.reserve(shapes.size());
    for (ShapeId s : shapes)
        if (auto* c = static_cast<Collider*>(w.shapeUser(s)))
            out.push_back(c);
    return out;
}

} // namespace

std::vector<Collider*> PhysicsSystem::overlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                                                    TriggerHandling triggers) {
    std::vector<ShapeId> shapes;
    world_.overlapSphere(center, radius, layerMask, triggers, shapes);
    return collidersOf(world_, shapes);
}

std::vector<Collider*> PhysicsSystem::overlapBox(Vec3 center, Vec3 halfExtents, const Quat& rotation,
                                                 std::uint32_t layerMask, TriggerHandling triggers) {
    std::vector<ShapeId> shapes;
    world_.overlapBox(center, halfExtents, rotation, layerMask, triggers, shapes);
    return collidersOf(world_, shapes);
}

// Looked up afresh on each call, so these functions follow whichever engine is current and need
// one to be there.
PhysicsSystem& Physics::system() {
    return Engine::current().subsystem<PhysicsSystem>();
}

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           std::uint32_t layerMask, TriggerHandling triggers) {
    return system().raycast(origin, direction, maxDistance, layerMask, triggers);
}
std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                            std::uint32_t layerMask, TriggerHandling triggers) {
    return system().raycastAll(origin, direction, maxDistance, layerMask, triggers);
}
std::vector<Collider*> Physics::overlapSphere(Vec3 center, float radius, std::uint32_t layerMask,
                                              TriggerHandling triggers) {
    return system().overlapSphere(center, radius, layerMask, triggers);
}
std::vector<Collider*> Physics::overlapBox(Vec3 center, Vec3 halfExtents, const Quat& rotation,
                                           std::uint32_t layerMask, TriggerHandling triggers) {
    return system().overlapBox(center, halfExtents, rotation, layerMask, triggers);
}
Vec3 Physics::gravity() {
    return system().world().gravity();
}
void Physics::setGravity(Vec3 g) {
    system().world().setGravity(g);
}
bool Physics::queriesHitTriggers() {
    return system().world().queriesHitTriggers();
}
void Physics::setQueriesHitTriggers(bool hit) {
    system().world().setQueriesHitTriggers(hit);
}
// The sense is reversed on the way: ignoring a pair means that the two layers do not collide. This
// changes the world's table and leaves the project settings, from which the constructor filled it,
// as they are.
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    system().world().setLayersCollide(a, b, !ignore);
}
bool Physics::getIgnoreLayerCollision(int a, int b) {
    return !system().world().layersCollide(a, b);
}
// Names are resolved by the project settings, not by the world, which knows layers by number.
std::uint32_t Physics::layerMask(const std::vector<std::string>& names) {
    return Engine::current().settings().layerMask(names);
}

KARVOSSA_REFLECT(ForceMode) {
    reflect::Enum<ForceMode>("ForceMode",
                             {{"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3}});
}

KARVOSSA_REFLECT(RigidbodyConstraints) {
    // Each single freeze is a bit of its own, and the last three are sums: 2 + 4 + 8 = 14 for
    // position, 16 + 32 + 64 = 112 for rotation, and 14 + 112 = 126 for everything.
    reflect::Enum<Freeze>("RigidbodyConstraints", {{"None", 0},
                                                   {"FreezePositionX", 2},
                                                   {"FreezePositionY", 4},
                                                   {"FreezePositionZ", 8},
                                                   {"FreezeRotationX", 16},
                                                   {"FreezeRotationY", 32},
                                                   {"FreezeRotationZ", 64},
                                                   {"FreezePosition", 14},
                                                   {"FreezeRotation", 112},
                                                   {"FreezeAll", 126}});
}

} // namespace engine
