// Contact pairs and their events. After each step the world lists the pairs touching now
// (solid pairs from the solver's contact manifolds, trigger pairs from overlap tests),
// compares them with the previous step's and queues an exit for every pair that ended and
// an enter for every pair that began.
#include "engine/physics/physics_internal.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace engine {

using namespace physics_detail;

namespace {

// Contact points closer than this count as touching; resting contacts sit just below 0.
constexpr btScalar kTouching = btScalar(0.01);
// Points of a pair an event has room for before it grows: four per manifold, a few manifolds.
constexpr std::size_t kContactRoom = 16;

bool involves(const PairKey& k, std::uint32_t slot) {
    return k.first.index == slot || k.second.index == slot;
}

} // namespace

PairKey PhysicsWorld::Impl::keyOf(std::uint32_t a, std::uint32_t b) const {
    if (shapes[b].seq < shapes[a].seq)
        std::swap(a, b);
    PairKey k;
    k.first = shapeIdOf(a);
    k.second = shapeIdOf(b);
    k.firstSeq = shapes[a].seq;
    k.secondSeq = shapes[b].seq;
    return k;
}

ContactEvent& PhysicsWorld::Impl::queueEvent(ContactEventType type, const PairKey& key) {
    // Slots past the end keep their storage for contact points from earlier steps.
    if (eventsEnd == events.size()) {
        events.emplace_back();
        events.back().contacts.reserve(kContactRoom);
    }
    ContactEvent& e = events[eventsEnd++];
    e.type = type;
    e.first = key.first;
    e.second = key.second;
    e.relativeVelocity = Vec3{0.0f};
    e.impulse = Vec3{0.0f};
    e.contacts.clear();
    return e;
}

void PhysicsWorld::Impl::queueCollisionEvent(ContactEventType type, const PairKey& key) {
    ContactEvent& e = queueEvent(type, key);
    // Room for a pair's points up front: the slots' storage goes round between the queue and its
    // readers, and each piece of it then grows at most once.
    if (type == ContactEventType::CollisionEnter && e.contacts.capacity() < kContactRoom)
        e.contacts.reserve(kContactRoom);
    auto velocityOf = [&](ShapeId id) {
        const ShapeRec* s = shapeRec(id);
        return s && s->body != kNone ? bodies[s->body].preStepVelocity : Vec3{0.0f};
    };
    e.relativeVelocity = velocityOf(key.second) - velocityOf(key.first);
}

void PhysicsWorld::Impl::collectPairs() {
    // Solid pairs.
    std::vector<CollisionContact>& touching = touchingScratch;
    touching.clear();
    auto shapeOf = [&](const btCollisionObject* obj, int child) -> std::uint32_t {
        const auto slot = static_cast<std::uint32_t>(obj->getUserIndex());
        if (obj->getUserIndex2() == kShapeObject)
            return slot;
        const auto& children = bodies[slot].childShapes;
        if (children.empty())
            return kNone;
        if (child < 0 || static_cast<std::size_t>(child) >= children.size())
            return children.size() == 1 ? children.front() : kNone;
        return children[static_cast<std::size_t>(child)];
    };
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouching)
                continue;
            const std::uint32_t sa = shapeOf(a, pt.m_index0);
            const std::uint32_t sb = shapeOf(b, pt.m_index1);
            if (sa == kNone || sb == kNone || sa == sb)
                continue;
            CollisionContact c;
            c.key = keyOf(sa, sb);
            const bool aFirst = c.key.first.index == sa;
            const Vec3 n = fromBt(pt.m_normalWorldOnB); // from b towards a
            c.point.point = fromBt(pt.getPositionWorldOnB());
            c.point.normal = aFirst ? n : -n;
            c.point.separation = float(pt.getDistance());
            c.impulseOnFirst = c.point.normal * float(pt.getAppliedImpulse());
            c.order = static_cast<std::uint32_t>(touching.size());
            touching.push_back(c);
        }
    }
    // By pair, each pair's points in the order the solver has them.
    std::sort(touching.begin(), touching.end(), [](const CollisionContact& x, const CollisionContact& y) {
        return x.key < y.key || (x.key == y.key && x.order < y.order);
    });
    std::vector<PairKey>& collisions = collisionScratch;
    collisions.clear();
    for (const auto& c : touching)
        if (collisions.empty() || !(collisions.back() == c.key))
            collisions.push_back(c.key);

    // Trigger pairs: every enabled trigger against what overlaps it.
    std::vector<PairKey>& triggers = triggerScratch;
    triggers.clear();
    std::vector<std::uint32_t>& found = foundScratch;
    for (std::uint32_t slot : triggerSlots) {
        const ShapeRec& t = shapes[slot];
        if (!t.alive || !t.enabled || !t.isTrigger)
            continue;
        QueryFilter f;
        f.layerMask = matrix[static_cast<std::size_t>(t.layer)];
        f.hitTriggers = true;
        f.excludeBody = t.body;
        f.excludeShape = slot;
        found.clear();
        overlapInternal(probeOf(t), f, found);
        for (std::uint32_t other : found) {
            if (t.body == kNone && shapes[other].body == kNone)
                continue; // two static shapes never meet
            triggers.push_back(keyOf(slot, other));
        }
    }
    std::sort(triggers.begin(), triggers.end());
    triggers.erase(std::unique(triggers.begin(), triggers.end()), triggers.end());

    // Exits, then enters.
    std::vector<PairKey>& ended = endedScratch;
    std::vector<PairKey>& begun = begunScratch;
    ended.clear();
    begun.clear();
    std::set_difference(triggerPairs.begin(), triggerPairs.end(), triggers.begin(), triggers.end(),
                        std::back_inserter(ended));
    for (const PairKey& k : ended)
        queueEvent(ContactEventType::TriggerExit, k);
    ended.clear();
    std::set_difference(collisionPairs.begin(), collisionPairs.end(), collisions.begin(), collisions.end(),
                        std::back_inserter(ended));
    for (const PairKey& k : ended)
        queueCollisionEvent(ContactEventType::CollisionExit, k);

    std::set_difference(triggers.begin(), triggers.end(), triggerPairs.begin(), triggerPairs.end(),
                        std::back_inserter(begun));
    for (const PairKey& k : begun)
        queueEvent(ContactEventType::TriggerEnter, k);
    begun.clear();
    std::set_difference(collisions.begin(), collisions.end(), collisionPairs.begin(), collisionPairs.end(),
                        std::back_inserter(begun));
    auto it = touching.begin();
    for (const PairKey& k : begun) {
        queueCollisionEvent(ContactEventType::CollisionEnter, k);
        ContactEvent& e = events[eventsEnd - 1];
        it = std::lower_bound(it, touching.end(), k,
                              [](const CollisionContact& c, const PairKey& key) { return c.key < key; });
        for (auto p = it; p != touching.end() && p->key == k; ++p) {
            e.contacts.push_back(p->point);
            e.impulse += p->impulseOnFirst;
        }
    }
    // The lists of this step become the current pairs; the old ones are next step's scratch.
    triggerPairs.swap(triggers);
    collisionPairs.swap(collisions);
}

void PhysicsWorld::Impl::endPairsOf(std::uint32_t slot) {
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();) {
        if (!involves(*it, slot)) {
            ++it;
            continue;
        }
        queueEvent(ContactEventType::TriggerExit, *it);
        it = triggerPairs.erase(it);
    }
    for (auto it = collisionPairs.begin(); it != collisionPairs.end();) {
        if (!involves(*it, slot)) {
            ++it;
            continue;
        }
        queueCollisionEvent(ContactEventType::CollisionExit, *it);
        it = collisionPairs.erase(it);
    }
}

bool PhysicsWorld::hasEvents() const {
    return impl_->eventsRead < impl_->eventsEnd;
}

std::optional<ContactEvent> PhysicsWorld::popEvent() {
    ContactEvent e;
    if (!popEvent(e))
        return std::nullopt;
    return e;
}

bool PhysicsWorld::popEvent(ContactEvent& into) {
    Impl& w = *impl_;
    if (w.eventsRead >= w.eventsEnd) {
        w.eventsRead = w.eventsEnd = 0;
        return false;
    }
    // A swap: the slot keeps what `into` held, storage included, for a later event.
    std::swap(into, w.events[w.eventsRead++]);
    // Read to the end: the queue starts again at the front of its storage.
    if (w.eventsRead == w.eventsEnd)
        w.eventsRead = w.eventsEnd = 0;
    return true;
}

void PhysicsWorld::takeEventsInvolving(ShapeId shape, std::vector<ContactEvent>& out) {
    Impl& w = *impl_;
    for (std::size_t i = w.eventsRead; i < w.eventsEnd;) {
        ContactEvent& e = w.events[i];
        if (e.first == shape || e.second == shape) {
            out.push_back(std::move(e));
            w.events.erase(w.events.begin() + static_cast<std::ptrdiff_t>(i));
            --w.eventsEnd;
        } else {
            ++i;
        }
    }
}

void PhysicsWorld::endPairs(ShapeId shape) {
    if (impl_->shapeRec(shape))
        impl_->endPairsOf(shape.index);
}

} // namespace engine
