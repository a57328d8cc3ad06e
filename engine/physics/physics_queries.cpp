// Ray casts and overlap tests: the query trees (physics_bvh) find candidates, our exact
// tests (physics_geometry) decide, and the backend's GJK covers the convex pairs without one.
#include "engine/physics/physics_geometry.h"
#include "engine/physics/physics_internal.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace engine {

using namespace physics_detail;

namespace {

// Rays longer than this are cut here: far beyond any scene, short enough for floats.
constexpr float kLongestRay = 1.0e6f;

// Both transforms must be in the same frame, be it the world's or a mesh's.
bool convexOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                   const btTransform& tb) {
    btVoronoiSimplexSolver simplex;
    // GJK alone measures gaps; the penetration solver supplies a depth, as a negative distance,
    // once the shapes overlap.
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(a, b, &simplex, &epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput in;
    in.m_transformA = ta;
    in.m_transformB = tb;
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    // The small tolerance lets shapes that just touch count as overlapping despite rounding.
    return out.m_hasResult && out.m_distance <= btScalar(1e-4);
}

// A backend shape for a probe that is not one of the world's shapes.
// The backend shape of a probe, made in place for the one test (a trigger test runs every step).
struct ProbeShape {
    // The variant holds the shape inside the struct, which avoids a heap allocation for each test.
    std::variant<std::monostate, btBoxShape, btSphereShape, btCapsuleShape, btCapsuleShapeX, btCapsuleShapeZ>
        storage;
    // Points into storage, so a ProbeShape has to stay where it was built: a copy would still
    // point at the original. Null for a mesh probe.
    btConvexShape* shape = nullptr;
    explicit ProbeShape(const Probe& p) {
        switch (p.type) {
        case ShapeType::Box: {
            btBoxShape& box = storage.emplace<btBoxShape>(toBt(p.half));
            // The margin is at most a fifth of the thinnest half extent, so thin boxes are not
            // swallowed by it: half extent 0.02 gives 0.004, while 0.5 gives the cap of 0.01.
            box.setMargin(std::min(0.01f, std::min({p.half.x, p.half.y, p.half.z}) * 0.2f));
            shape = &box;
            break;
        }
        case ShapeType::Sphere:
            shape = &storage.emplace<btSphereShape>(p.radius);
            break;
        case ShapeType::Capsule:
            // The backend has one class per axis, the plain one standing along y. It takes the
            // full distance between the cap centres, so a half segment of 0.5 is passed as 1.
            if (p.axis == 0)
                shape = &storage.emplace<btCapsuleShapeX>(p.radius, p.halfSegment * 2);
            else if (p.axis == 2)
                shape = &storage.emplace<btCapsuleShapeZ>(p.radius, p.halfSegment * 2);
            else
                shape = &storage.emplace<btCapsuleShape>(p.radius, p.halfSegment * 2);
            break;
        // A mesh is not convex and gets no shape here; probeOverlaps uses the mesh's own record
        // instead.
        case ShapeType::Mesh:
            break;
        }
    }
};

// Convex (or sphere) against the triangles of a mesh shape, in the mesh's frame.
struct MeshOverlap : btTriangleCallback {
    // Selects the test: centre and radius are used when true, convex and convexPose when false.
    // Either way they are given in the mesh's frame.
    bool sphere = false;
    Vec3 centre{0.0f};
    float radius = 0.0f;
    const btConvexShape* convex = nullptr;
    btTransform convexPose;
    bool found = false;
    void processTriangle(btVector3* t, int, int) override {
        // The callback cannot stop the walk, so once a hit is known the remaining triangles are
        // passed over cheaply.
        if (found)
            return;
        if (sphere) {
            found = sphereOverlapsTriangle(centre, radius, fromBt(t[0]), fromBt(t[1]), fromBt(t[2]));
            return;
        }
        btTriangleShape tri(t[0], t[1], t[2]);
        // Without this the triangle would carry the default margin and touch things slightly off
        // its surface.
        tri.setMargin(0);
        // The triangle's corners are already in the mesh's frame, hence the identity.
        found = convexOverlap(convex, convexPose, &tri, btTransform::getIdentity());
    }
};

// Keeps the nearest triangle hit of one ray, with origin and direction in the mesh's frame.
struct MeshRay : btTriangleCallback {
    Vec3 o{0.0f}, d{0.0f};
    float maxT = 0.0f;
    std::optional<LocalHit> best;
    void processTriangle(btVector3* t, int, int) override {
        // Once something is hit, its distance becomes the limit, so later triangles have to be
        // nearer to count.
        auto h = rayTriangle(o, d, best ? best->t : maxT, fromBt(t[0]), fromBt(t[1]), fromBt(t[2]));
        if (h && (!best || h->t < best->t))
            best = h;
    }
};

// The backend's mesh walks are not marked const though they change nothing.
btBvhTriangleMeshShape& meshShape(const ShapeRec& s) {
    // Valid only for records of type Mesh, whose backend shape is a triangle mesh; the callers
    // check the type first.
    return static_cast<btBvhTriangleMeshShape&>(*s.shape);
}

// World-space bounds of a probe.
void probeBounds(const Probe& p, Vec3& lo, Vec3& hi) {
    // The columns of r are the probe's own axes in world space.
    const glm::mat3 r = glm::mat3_cast(p.pose.rotation);
    Vec3 ext{0.0f};
    switch (p.type) {
    case ShapeType::Sphere:
        ext = Vec3{p.radius};
        break;
    case ShapeType::Box:
        // Each axis adds its absolute world part times its half extent. A box with half extents of
        // 1 turned 45 degrees about z reaches about 1.414 in x and y and 1 in z.
        for (int i = 0; i < 3; ++i)
            ext += glm::abs(r[i]) * p.half[i];
        break;
    case ShapeType::Capsule:
        // The segment's reach along each world axis, widened by the radius of the caps.
        ext = glm::abs(r[p.axis]) * p.halfSegment + Vec3{p.radius};
        break;
    // The backend returns finished corners that need not be centred on the pose, so this case
    // skips the shared code below.
    case ShapeType::Mesh: {
        btVector3 mn, mx;
        meshShape(*p.mesh).getAabb(toBt(p.pose), mn, mx);
        lo = fromBt(mn);
        hi = fromBt(mx);
        return;
    }
    }
    lo = p.pose.position - ext;
    hi = p.pose.position + ext;
}

// Receives candidates from the trees and the loose list and tests them exactly. Without an output
// list it keeps the nearest hit; with one it gathers every hit, unsorted.
struct RayCollector final : FlatBvh::RayVisitor {
    const PhysicsWorld::Impl& w;
    const QueryFilter& filter;
    Vec3 o, d, inv;
    float maxT;
    bool all;
    // True while the static tree is walked, whose entries can be out of date. Loose and dynamic
    // shapes must be visited with it false or they would be skipped.
    bool staticItems = false;
    std::vector<RayHit>* hits;
    // Runs parallel to hits, so the output list has to be empty when the cast begins.
    std::vector<std::uint64_t> seqs;
    std::optional<RayHit> best;
    std::uint64_t bestSeq = 0;

    RayCollector(const PhysicsWorld::Impl& world, const QueryFilter& f, Vec3 origin, Vec3 dir, float length,
                 std::vector<RayHit>* out)
        : w(world), filter(f), o(origin), d(dir), maxT(length), all(out != nullptr), hits(out) {
        for (int i = 0; i < 3; ++i)
            inv[i] = 1.0f / d[i]; // infinite for a zero component, which the slab test expects
    }

    // In nearest mode the ray shrinks to the best hit so far; when gathering all hits it keeps its
    // full length.
    float limit() const { return !all && best ? best->distance : maxT; }

    // The returned value tells the tree how far the ray still reaches, so boxes beyond the best
    // hit can be skipped.
    float visit(std::uint32_t slot) override {
        const ShapeRec& s = w.shapes[slot];
        if (staticItems && !s.inStaticTree)
            return limit(); // moved or gone since the tree was built; seen through the loose list
        if (!w.shapePasses(s, filter) || slot == filter.excludeShape)
            return limit();
        auto h = w.rayShape(s, o, d, limit());
        if (!h)
            return limit();
        if (all) {
            hits->push_back(*h);
            seqs.push_back(s.seq);
        } else if (!best || h->distance < best->distance ||
                   (h->distance == best->distance && s.seq < bestSeq)) {
            // At equal distance the lower seq wins, so the outcome of a tie does not hang on which
            // shape was visited first.
            best = h;
            bestSeq = s.seq;
        }
        return limit();
    }
};

// Non-finite input is refused with a warning, while a zero direction or negative length is
// silently no hit. An infinite length is allowed, since raycastInternal cuts it.
bool validRay(const PhysicsWorld::Impl& w, Vec3 origin, Vec3 direction, float maxDistance) {
    if (!isFinite(origin) || !isFinite(direction) || std::isnan(maxDistance)) {
        w.warn("ray from " + std::to_string(origin.x) + ", " + std::to_string(origin.y) + ", " +
               std::to_string(origin.z) + " has a non-finite origin, direction or length; no hit");
        return false;
    }
    // The squared length is compared, so 1e-12 stands for a length of 1e-6. Passing this is what
    // allows the callers to normalize the direction.
    return glm::dot(direction, direction) > 1e-12f && maxDistance >= 0.0f;
}

} // namespace

// The filter shared by ray and overlap queries. The layer picks one bit: layer 3 passes a mask of
// 1000 in binary and fails 0111.
bool PhysicsWorld::Impl::shapePasses(const ShapeRec& s, const QueryFilter& f) const {
    if (!s.alive || !s.enabled || !((f.layerMask >> s.layer) & 1u))
        return false;
    // A trigger has to be asked for and is still refused when solidsOnly is set, so solidsOnly
    // overrules hitTriggers.
    if (s.isTrigger && (!f.hitTriggers || f.solidsOnly))
        return false;
    // kNone as the excluded body means no exclusion. Without that test, shapes that have no body
    // would match it and be dropped.
    return f.excludeBody == kNone || s.body != f.excludeBody;
}

// Moves the ray into the shape's frame, tests it there and brings the hit back. d must have unit
// length for the result to be a distance.
std::optional<RayHit> PhysicsWorld::Impl::rayShape(const ShapeRec& s, Vec3 o, Vec3 d, float maxT) const {
    const Vec3 lo = s.toLocal * (o - s.worldCentre.position);
    // A direction is turned but not shifted. The rotation keeps lengths, so the t found in the
    // local frame also holds along the world ray.
    const Vec3 ld = s.toLocal * d;
    std::optional<LocalHit> h;
    switch (s.type) {
    case ShapeType::Box:
        h = rayBox(lo, ld, maxT, s.half);
        break;
    case ShapeType::Sphere:
        h = raySphere(lo, ld, maxT, s.radius);
        break;
    case ShapeType::Capsule:
        h = rayCapsule(lo, ld, maxT, s.radius, s.halfSegment, s.axis);
        break;
    case ShapeType::Mesh: {
        MeshRay cb;
        cb.o = lo;
        cb.d = ld;
        cb.maxT = maxT;
        // The walk takes a segment, so the end point is worked out from maxT; the callback then
        // applies the exact triangle test.
        meshShape(s).performRaycast(&cb, toBt(lo), toBt(lo + ld * maxT));
        h = cb.best;
        break;
    }
    }
    if (!h)
        return std::nullopt;
    RayHit hit;
    hit.distance = h->t;
    hit.point = o + d * h->t;
    // A vector on the left of a matrix multiplies by its transpose, which for a rotation is the
    // inverse.
    hit.normal = glm::normalize(h->normal * s.toLocal); // back to world axes
    // The slot comes from the address, so s must be the element inside shapes and not a copy.
    const auto slot = static_cast<std::uint32_t>(&s - shapes.data());
    hit.shape = ShapeId{slot, s.generation};
    hit.shapeUser = s.user;
    // A shape with no body leaves the hit's body fields at their defaults.
    if (s.body != kNone) {
        hit.body = bodyIdOf(s.body);
        hit.bodyUser = bodies[s.body].user;
    }
    return hit;
}

// dir must be normalized. With no list the nearest hit is returned; with a list, which must arrive
// empty, the hits go there sorted and the return value is empty.
std::optional<RayHit> PhysicsWorld::Impl::raycastInternal(Vec3 origin, Vec3 dir, float maxDistance,
                                                          const QueryFilter& f,
                                                          std::vector<RayHit>* all) const {
    // Has to come first, as the trees and the loose list are read right after it.
    ensureTrees();
    const float length = std::min(maxDistance, kLongestRay);
    RayCollector rays(*this, f, origin, dir, length, all);
    rays.staticItems = true;
    staticTree.raycast(origin, rays.inv, length, rays);
    rays.staticItems = false;
    // Loose shapes are in no static tree, so their bounds are tested one by one before the exact
    // test.
    for (std::uint32_t slot : looseStatics) {
        const ShapeRec& s = shapes[slot];
        if (rayAabbEntry(origin, rays.inv, rays.limit(), s.boundsLo, s.boundsHi))
            rays.visit(slot);
    }
    // Starts from the limit the static shapes left, so dynamic shapes behind the nearest static
    // hit can be skipped.
    dynamicTree.raycast(origin, rays.inv, rays.limit(), rays);
    if (!all)
        return rays.best;
    // Indices are sorted rather than the hits, because the seqs live in a second vector. Distances
    // 5, 2, 5 with seqs 9, 4, 1 give the order 1, 2, 0.
    std::vector<std::size_t> order(all->size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if ((*all)[a].distance != (*all)[b].distance)
            return (*all)[a].distance < (*all)[b].distance;
        return rays.seqs[a] < rays.seqs[b];
    });
    std::vector<RayHit> sorted;
    sorted.reserve(all->size());
    for (std::size_t i : order)
        sorted.push_back((*all)[i]);
    all->swap(sorted);
    return std::nullopt;
}

// Describes a world shape as a probe, so that it can be tested against others.
Probe PhysicsWorld::Impl::probeOf(const ShapeRec& s) const {
    Probe p;
    p.type = s.type;
    p.pose = s.worldCentre;
    p.half = s.half;
    p.radius = s.radius;
    p.halfSegment = s.halfSegment;
    p.axis = s.axis;
    // Points at the record itself, so the probe must not outlive a change that moves the shapes.
    if (s.type == ShapeType::Mesh)
        p.mesh = &s;
    return p;
}

// Picks a test by the pair of types, working in the frame of one of the two. Filters and bounds
// are the caller's business.
bool PhysicsWorld::Impl::probeOverlaps(const Probe& p, const ShapeRec& s) const {
    const RigidTransform& sp = s.worldCentre;
    // A sphere on either side has an exact test against every primitive.
    if (p.type == ShapeType::Sphere || s.type == ShapeType::Sphere) {
        const bool probeIsSphere = p.type == ShapeType::Sphere;
        // The frame belongs to the shape that is not known to be the sphere, and the centre is
        // moved into it. If both are spheres, the probe plays the sphere.
        const RigidTransform& frame = probeIsSphere ? sp : p.pose;
        const Vec3 sphereCentre = probeIsSphere ? p.pose.position : sp.position;
        const float r = probeIsSphere ? p.radius : s.radius;
        const Vec3 c = glm::conjugate(frame.rotation) * (sphereCentre - frame.position);
        const ShapeType other = probeIsSphere ? s.type : p.type;
        switch (other) {
        case ShapeType::Sphere: {
            // Squares are compared to spare the root: radii 1 and 0.5 overlap while the squared
            // distance is at most 2.25, so touching counts.
            const float reach = r + (probeIsSphere ? s.radius : p.radius);
            return glm::dot(c, c) <= reach * reach;
        }
        case ShapeType::Box:
            return sphereOverlapsBox(c, r, probeIsSphere ? s.half : p.half);
        case ShapeType::Capsule:
            return probeIsSphere ? sphereOverlapsCapsule(c, r, s.radius, s.halfSegment, s.axis)
                                 : sphereOverlapsCapsule(c, r, p.radius, p.halfSegment, p.axis);
        case ShapeType::Mesh: {
            const ShapeRec& m = probeIsSphere ? s : *p.mesh;
            MeshOverlap cb;
            cb.sphere = true;
            cb.centre = c;
            cb.radius = r;
            // The box around the sphere limits the walk to triangles that could be reached.
            meshShape(m).processAllTriangles(&cb, toBt(c - Vec3{r}), toBt(c + Vec3{r}));
            return cb.found;
        }
        }
        return false;
    }
    if (p.type == ShapeType::Box && s.type == ShapeType::Box) {
        // Expresses s in the probe box's frame, so that box is axis-aligned at the origin for the
        // test.
        const Quat inv = glm::conjugate(p.pose.rotation);
        return boxOverlapsBox(p.half, s.half, inv * (sp.position - p.pose.position), inv * sp.rotation);
    }
    if ((p.type == ShapeType::Box && s.type == ShapeType::Capsule) ||
        (p.type == ShapeType::Capsule && s.type == ShapeType::Box)) {
        const bool probeIsBox = p.type == ShapeType::Box;
        const RigidTransform& box = probeIsBox ? p.pose : sp;
        const RigidTransform& capsule = probeIsBox ? sp : p.pose;
        const float halfSegment = probeIsBox ? s.halfSegment : p.halfSegment;
        const int axis = probeIsBox ? s.axis : p.axis;
        Vec3 half{0.0f};
        // Builds the half segment along the capsule's own axis: half length 0.5 on axis 1 gives
        // (0,0.5,0). Rotated, it leads from the centre to the two ends.
        half[axis] = halfSegment;
        const Vec3 along = capsule.rotation * half;
        const Quat inv = glm::conjugate(box.rotation);
        return capsuleOverlapsBox(inv * (capsule.position - along - box.position),
                                  inv * (capsule.position + along - box.position),
                                  probeIsBox ? s.radius : p.radius, probeIsBox ? p.half : s.half);
    }
    if (p.type == ShapeType::Mesh && s.type == ShapeType::Mesh)
        return false; // two triangle soups have no inside to share
    if (p.type == ShapeType::Mesh || s.type == ShapeType::Mesh) {
        const bool probeIsMesh = p.type == ShapeType::Mesh;
        const ShapeRec& m = probeIsMesh ? *p.mesh : s;
        const RigidTransform& meshPose = probeIsMesh ? p.pose : sp;
        // Stays empty when the probe is the mesh; then s is the convex side and brings its own
        // backend shape.
        ProbeShape probeShape(p);
        const btConvexShape* convex =
            probeIsMesh ? static_cast<const btConvexShape*>(s.shape.get()) : probeShape.shape;
        // The triangles stay in the mesh's frame and the convex shape is moved into it, which
        // spares transforming each triangle.
        const RigidTransform convexPose = compose(inverse(meshPose), probeIsMesh ? sp : p.pose);
        MeshOverlap cb;
        cb.convex = convex;
        cb.convexPose = toBt(convexPose);
        btVector3 mn, mx;
        convex->getAabb(cb.convexPose, mn, mx);
        meshShape(m).processAllTriangles(&cb, mn, mx);
        return cb.found;
    }
    // What is left here is capsule against capsule, as the branches above return for every other
    // pair.
    ProbeShape probeShape(p);
    return convexOverlap(probeShape.shape, toBt(p.pose),
                         static_cast<const btConvexShape*>(s.shape.get()), toBt(sp));
}

// Adds the slots of shapes that pass the filter and truly overlap. The callers clear slots first,
// since the sort at the end runs over the whole list.
void PhysicsWorld::Impl::overlapInternal(const Probe& p, const QueryFilter& f,
                                         std::vector<std::uint32_t>& slots) const {
    ensureTrees();
    Vec3 lo, hi;
    probeBounds(p, lo, hi);
    // This buffer belongs to the world and is reused, so two overlap queries on one world must not
    // run at the same time, even though the method is const.
    std::vector<std::uint32_t>& candidates = candidateScratch;
    candidates.clear();
    staticTree.overlap(lo, hi, candidates);
    // Tree items of static shapes changed since the build are stale; the loose list has them.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](std::uint32_t c) { return !shapes[c].inStaticTree; }),
                     candidates.end());
    // Added after the removal above, which would drop entries that are not in the static tree.
    for (std::uint32_t slot : looseStatics) {
        const ShapeRec& s = shapes[slot];
        if (s.boundsLo.x <= hi.x && s.boundsHi.x >= lo.x && s.boundsLo.y <= hi.y && s.boundsHi.y >= lo.y &&
            s.boundsLo.z <= hi.z && s.boundsHi.z >= lo.z)
            candidates.push_back(slot);
    }
    dynamicTree.overlap(lo, hi, candidates);
    for (std::uint32_t slot : candidates) {
        const ShapeRec& s = shapes[slot];
        // The cheap tests stand before the exact one, so geometry is computed only for shapes that
        // can count.
        if (slot != f.excludeShape && shapePasses(s, f) && probeOverlaps(p, s))
            slots.push_back(slot);
    }
    // Sorting by seq makes the order independent of how the trees are laid out.
    std::sort(slots.begin(), slots.end(),
              [&](std::uint32_t a, std::uint32_t b) { return shapes[a].seq < shapes[b].seq; });
}

// Returns the nearest hit. direction need not have unit length; distances are measured along it
// once normalized.
std::optional<RayHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                            std::uint32_t layerMask, TriggerHandling triggers) const {
    if (!validRay(*impl_, origin, direction, maxDistance))
        return std::nullopt;
    QueryFilter f;
    f.layerMask = layerMask;
    // Default follows the world's own setting; any other choice overrides it for this query.
    f.hitTriggers =
        triggers == TriggerHandling::Default ? impl_->hitTriggers : triggers == TriggerHandling::Collide;
    return impl_->raycastInternal(origin, glm::normalize(direction), maxDistance, f);
}

void PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                              TriggerHandling triggers, std::vector<RayHit>& out) const {
    // Cleared before validation, so a refused ray leaves no old hits, and the collector gets the
    // empty list it relies on.
    out.clear();
    if (!validRay(*impl_, origin, direction, maxDistance))
        return;
    QueryFilter f;
    f.layerMask = layerMask;
    f.hitTriggers =
        triggers == TriggerHandling::Default ? impl_->hitTriggers : triggers == TriggerHandling::Collide;
    impl_->raycastInternal(origin, glm::normalize(direction), maxDistance, f, &out);
}

namespace {

// Replaces the contents of out and keeps the order of slots, so callers see shapes by ascending
// seq.
void toIds(const PhysicsWorld::Impl& w, const std::vector<std::uint32_t>& slots, std::vector<ShapeId>& out) {
    out.clear();
    out.reserve(slots.size());
    for (std::uint32_t s : slots)
        out.push_back(w.shapeIdOf(s));
}

} // namespace

void PhysicsWorld::overlapSphere(Vec3 center, float radius, std::uint32_t layerMask, TriggerHandling triggers,
                                 std::vector<ShapeId>& out) const {
    out.clear();
    if (!isFinite(center) || !std::isfinite(radius)) {
        impl_->warn("sphere overlap with a non-finite centre or radius; nothing found");
        return;
    }
    // A negative radius finds nothing, without a warning. Zero goes through and tests a single
    // point.
    if (radius < 0)
        return;
    Probe p;
    p.type = ShapeType::Sphere;
    p.pose.position = center;
    p.radius = radius;
    QueryFilter f;
    f.layerMask = layerMask;
    f.hitTriggers =
        triggers == TriggerHandling::Default ? impl_->hitTriggers : triggers == TriggerHandling::Collide;
    // A different buffer from the candidate one, which overlapInternal fills while it writes its
    // results here.
    std::vector<std::uint32_t>& slots = impl_->slotScratch;
    slots.clear();
    impl_->overlapInternal(p, f, slots);
    toIds(*impl_, slots, out);
}

void PhysicsWorld::overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, std::uint32_t layerMask,
                              TriggerHandling triggers, std::vector<ShapeId>& out) const {
    out.clear();
    if (!isFinite(center) || !isFinite(halfExtents) || !isFinite(rotation)) {
        impl_->warn("box overlap with a non-finite centre, size or rotation; nothing found");
        return;
    }
    // A quaternion of zero length cannot be normalized; any other finite one is accepted and
    // normalized below.
    if (glm::length(rotation) < 1e-6f) {
        impl_->warn("box overlap with a zero rotation; nothing found");
        return;
    }
    Probe p;
    p.type = ShapeType::Box;
    p.pose = {center, glm::normalize(rotation)};
    // Negative sizes are read by their magnitude, so (-1,2,3) means the same box as (1,2,3).
    p.half = glm::abs(halfExtents);
    QueryFilter f;
    f.layerMask = layerMask;
    f.hitTriggers =
        triggers == TriggerHandling::Default ? impl_->hitTriggers : triggers == TriggerHandling::Collide;
    std::vector<std::uint32_t>& slots = impl_->slotScratch;
    slots.clear();
    impl_->overlapInternal(p, f, slots);
    toIds(*impl_, slots, out);
}

} // namespace engine
