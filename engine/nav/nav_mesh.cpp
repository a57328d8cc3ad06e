// NavMesh queries on Detour: nearest point, paths, random points, triangulation.
#include "engine/nav/nav_mesh_impl.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

// Size of the polygon buffer in calculatePath. A route with more polygons is cut off before its
// goal polygon and so is reported as partial.
constexpr int kMaxPathPolys = 4096;
constexpr int kMaxCorners = 4096;

// Rejects NaN and infinity before they reach the box arithmetic, where comparisons with NaN are
// false and would slip past the range tests.
bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Visits the polygons in a box and keeps the one whose closest point is nearest, within an
// optional limit. A polygon whose bounding box is farther than the best point so far (or the
// limit) is not tried.
class NearestPolyQuery : public dtPolyQuery {
public:
    // The limit is a squared distance, like bestDistance2, and the comparison with it is strict: a
    // point exactly at the limit is not taken.
    NearestPolyQuery(const dtNavMeshQuery& query, Vec3 center,
                     float limit = std::numeric_limits<float>::max())
        : bestDistance2(limit), query_(query), center_(center) {}

    // Detour hands over the polygons in batches and may call this several times for one query, so
    // the best result lives in members and carries over between calls. On a tie the polygon seen
    // first stays.
    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            // The box distance is never more than the distance to a point on the polygon, so a
            // polygon that fails here cannot win and the costlier projection is skipped.
            if (boxDistance2(*tile, *polys[i]) >= bestDistance2)
                continue;
            Vec3 closest;
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], dtv(center_), dtv(closest), nullptr)))
                continue;
            const Vec3 d = closest - center_;
            const float d2 = glm::dot(d, d);
            if (d2 < bestDistance2) {
                bestDistance2 = d2;
                best = refs[i];
                bestPoint = closest;
            }
        }
    }

    dtPolyRef best = 0;
    Vec3 bestPoint{0.0f};
    float bestDistance2;

private:
    // Squared distance from the centre to the polygon's bounding box, 0 when the centre is inside
    // it.
    float boxDistance2(const dtMeshTile& tile, const dtPoly& poly) const {
        Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (int v = 0; v < poly.vertCount; ++v) {
            const Vec3 p = fromDt(&tile.verts[poly.verts[v] * 3]);
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // The detail mesh may rise above or sink below the polygon's own corners.
        const dtPolyDetail& detail = tile.detailMeshes[&poly - tile.polys];
        for (unsigned v = 0; v < detail.vertCount; ++v) {
            const float y = tile.detailVerts[(detail.vertBase + v) * 3 + 1];
            lo.y = std::min(lo.y, y);
            hi.y = std::max(hi.y, y);
        }
        // On each axis at most one of the two differences is positive, and neither is when the
        // centre lies within the box's range. For a box spanning x 2 to 5 and z 0 to 4, a centre
        // at x 0, z 5 within its height range gives (2, 0, 1), so 5 is returned.
        const Vec3 outside = glm::max(glm::max(lo - center_, center_ - hi), Vec3(0.0f));
        return glm::dot(outside, outside);
    }

    const dtNavMeshQuery& query_;
    Vec3 center_;
};

} // namespace

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {
    impl_->install(nullptr);
}
NavMesh::~NavMesh() = default;

// Takes ownership of newMesh, or builds an empty mesh when it is null. Everything that can fail
// happens before a member is touched, so a false return leaves the previous mesh, query and
// revision in place.
bool NavMesh::Impl::install(DetourMeshPtr newMesh) {
    const bool makeEmpty = !newMesh;
    dtNavMeshParams empty{};
    if (makeEmpty) {
        // An empty mesh is still a mesh, so crowds and queries work on it and find nothing.
        newMesh.reset(dtAllocNavMesh());
        empty.tileWidth = 1.0f;
        empty.tileHeight = 1.0f;
        empty.maxTiles = 1;
        empty.maxPolys = 1;
        if (!newMesh || dtStatusFailed(newMesh->init(&empty)))
            return false;
    }
    DetourQueryPtr newQuery(dtAllocNavMeshQuery());
    if (!newQuery || dtStatusFailed(newQuery->init(newMesh.get(), kNavQueryNodes)))
        return false;
    // For a mesh passed in, params, polygons and bounds are not set here; they are the caller's to
    // fill in. The input hash and the settings are left alone in both cases.
    if (makeEmpty) {
        params = empty;
        polygons = 0;
        bounds = {};
    }
    // The query refers to the mesh, so the old query goes first.
    query = std::move(newQuery);
    mesh = std::move(newMesh);
    // The table holds polygon references into the old mesh, so it must go with it; randomPoint
    // fills it again when next called.
    areaTable.clear();
    ++revision;
    return true;
}

// Half-sizes of the box in which a point counts as near the mesh. An agent of radius 0.5 and
// height 2 gets 2 on every axis; a radius of 1 widens the horizontal ones to 4.
Vec3 NavMesh::Impl::nearExtents() const {
    const float horizontal = std::max(2.0f, settings.agentRadius * 4.0f);
    return Vec3(horizontal, std::max(2.0f, settings.agentHeight), horizontal);
}

dtPolyRef findNearestPolyWidening(const dtNavMeshQuery& query, const dtQueryFilter& filter, Vec3 position,
                                  Vec3 extents, const NavBounds& bounds, Vec3& nearest) {
    // Far from the mesh, widen the search box (four times each try) until it reaches every
    // corner of the mesh's bounds. The box is clipped to the bounds, since Detour visits
    // every tile cell a box covers, mesh or not.
    float reach = 0.0f;
    // The three bits of c choose min or max per axis, which runs through the eight corners. Reach
    // ends up as the largest distance along one axis, so a box with that half-size around position
    // covers the whole bounds.
    for (int c = 0; c < 8; ++c) {
        const Vec3 corner((c & 1) ? bounds.max.x : bounds.min.x, (c & 2) ? bounds.max.y : bounds.min.y,
                          (c & 4) ? bounds.max.z : bounds.min.z);
        const Vec3 d = glm::abs(corner - position);
        reach = std::max({reach, d.x, d.y, d.z});
    }
    if (!std::isfinite(reach) || !finite(position))
        return 0;
    const float widest = std::max({reach, extents.x, extents.y, extents.z});
    const Vec3 margin(1.0f);
    // With extents of 2 and a reach of 50 the half-sizes tried are 2, 8, 32 and 50. Extents must
    // be above zero on every axis, as nearExtents guarantees, because a zero would never grow to
    // widest and end the loop.
    for (float scale = 1.0f;; scale *= 4.0f) {
        const Vec3 half = glm::min(extents * scale, Vec3(widest));
        const Vec3 lo = glm::max(position - half, bounds.min - margin);
        const Vec3 hi = glm::min(position + half, bounds.max + margin);
        // When the box does not touch the bounds, clipping turns lo and hi around on some axis;
        // there is nothing to query yet and the next size is tried.
        if (lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) {
            // Distances are measured from the requested position and not from the centre of the
            // clipped box, which can lie far from it.
            NearestPolyQuery collector(query, position);
            const Vec3 center = (lo + hi) * 0.5f, clipped = (hi - lo) * 0.5f;
            query.queryPolygons(dtv(center), dtv(clipped), &filter, &collector);
            if (collector.best) {
                nearest = collector.bestPoint;
                return collector.best;
            }
        }
        if (half.x >= widest && half.y >= widest && half.z >= widest)
            return 0;
    }
}

// Dropping the hash with the mesh keeps inputHash from naming a bake that is gone. The settings
// stay as they were.
void NavMesh::clear() {
    impl_->inputHash = 0;
    impl_->install(nullptr);
}

// A cleared mesh still has Detour objects behind it, so the polygon count decides, not whether a
// mesh exists.
bool NavMesh::empty() const {
    return impl_->polygons == 0 || !impl_->query;
}
std::uint64_t NavMesh::inputHash() const {
    return impl_->inputHash;
}
const NavBuildSettings& NavMesh::settings() const {
    return impl_->settings;
}
std::uint64_t NavMesh::revision() const {
    return impl_->revision;
}
NavBounds NavMesh::bounds() const {
    return impl_->bounds;
}
int NavMesh::polygonCount() const {
    return impl_->polygons;
}

std::optional<NavHit> NavMesh::samplePosition(Vec3 position, float maxDistance, int areaMask) const {
    if (empty() || !finite(position) || !std::isfinite(maxDistance) || maxDistance < 0.0f)
        return std::nullopt;
    const dtQueryFilter filter = navFilter(areaMask);
    // Just beyond the limit, so that a point exactly at maxDistance is found.
    NearestPolyQuery nearest(*impl_->query, position, std::nextafter(maxDistance * maxDistance, INFINITY));
    // Detour visits every tile cell of the box, so a huge distance is cut down to the mesh.
    const Vec3 lo = glm::max(position - Vec3(maxDistance), impl_->bounds.min - Vec3(1.0f));
    const Vec3 hi = glm::min(position + Vec3(maxDistance), impl_->bounds.max + Vec3(1.0f));
    // The search box misses the mesh's bounds altogether, so no polygon can be within reach.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
        return std::nullopt;
    const Vec3 center = (lo + hi) * 0.5f, box = (hi - lo) * 0.5f;
    // The box only gathers candidates; the collector's limit makes the search a sphere. With
    // maxDistance 2, a point offset by 1.5 in both x and z lies inside the box, but its squared
    // distance of 4.5 is above 4 and it is refused.
    impl_->query->queryPolygons(dtv(center), dtv(box), &filter, &nearest);
    if (!nearest.best)
        return std::nullopt;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // This lookup does not validate the reference. It relies on best being non-zero and having
    // just come from a query on the same mesh.
    impl_->mesh->getTileAndPolyByRefUnsafe(nearest.best, &tile, &poly);
    NavHit hit;
    hit.position = nearest.bestPoint;
    hit.distance = std::sqrt(nearest.bestDistance2);
    hit.area = poly->getArea();
    hit.mask = 1 << hit.area;
    return hit;
}

// Every early return hands back the default result, which is Invalid with no corners. The two ends
// are treated differently: the start must lie within nearExtents of the mesh, while the end is
// searched for ever farther out.
NavPath NavMesh::calculatePath(Vec3 from, Vec3 to, int areaMask) const {
    NavPath result;
    if (empty() || !finite(from) || !finite(to))
        return result;
    const dtNavMeshQuery& query = *impl_->query;
    const dtQueryFilter filter = navFilter(areaMask);
    const Vec3 extents = impl_->nearExtents();
    dtPolyRef startRef = 0;
    Vec3 start;
    // Detour reports success with a zero reference when the box holds no matching polygon, so both
    // have to be checked.
    if (dtStatusFailed(query.findNearestPoly(dtv(from), dtv(extents), &filter, &startRef, dtv(start))) ||
        !startRef)
        return result;
    Vec3 end;
    const dtPolyRef endRef = findNearestPolyWidening(query, filter, to, extents, impl_->bounds, end);
    if (!endRef)
        return result;

    std::vector<dtPolyRef> path(kMaxPathPolys);
    int pathCount = 0;
    const dtStatus status = query.findPath(startRef, endRef, dtv(start), dtv(end), &filter, path.data(),
                                           &pathCount, kMaxPathPolys);
    if (dtStatusFailed(status) || pathCount == 0)
        return result;
    // Detour still succeeds when the goal cannot be reached and returns the polygons leading
    // closest to it, so a last polygon other than the goal also means partial.
    bool partial =
        path[static_cast<std::size_t>(pathCount - 1)] != endRef || dtStatusDetail(status, DT_PARTIAL_RESULT);
    // The end must lie on the last polygon of the corridor before the corners are computed, so it
    // is pulled onto the polygon that was reached.
    if (partial)
        query.closestPointOnPoly(path[static_cast<std::size_t>(pathCount - 1)], dtv(end), dtv(end), nullptr);
    // A path that reaches its goal polygon is still partial when that polygon is too far from the
    // point asked for, as for a target well outside the mesh.
    partial = partial || !nearEnough(impl_->settings, to, end);

    std::vector<float> corners(static_cast<std::size_t>(kMaxCorners) * 3);
    int cornerCount = 0;
    // Pulls the polygon corridor tight into the points where the route bends, with the start and
    // end included. The two null arguments decline the per-corner flags and polygon references.
    if (dtStatusFailed(query.findStraightPath(dtv(start), dtv(end), path.data(), pathCount, corners.data(),
                                              nullptr, nullptr, &cornerCount, kMaxCorners)))
        return result;
    result.corners.reserve(static_cast<std::size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i)
        result.corners.push_back(fromDt(&corners[static_cast<std::size_t>(i) * 3]));
    result.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return result;
}

bool nearEnough(const NavBuildSettings& settings, Vec3 requested, Vec3 onMesh) {
    // The mesh keeps an agent radius away from walls, so a point in that border is on the
    // mesh for our purposes: a target standing by a wall can still be reached.
    const float horizontal = settings.agentRadius + settings.cellSize * 2.0f;
    const float vertical = std::max(settings.stepHeight, settings.agentHeight * 0.5f);
    const Vec2 d(requested.x - onMesh.x, requested.z - onMesh.z);
    return glm::dot(d, d) <= horizontal * horizontal && std::abs(requested.y - onMesh.y) <= vertical;
}

// Picks a polygon with a chance proportional to its area, then a point inside it. When some area
// is accepted, random01 is called three times: once for the polygon and twice for the point.
std::optional<Vec3> NavMesh::randomPoint(const std::function<float()>& random01, int areaMask) const {
    if (empty() || !random01)
        return std::nullopt;
    const dtNavMesh& mesh = *impl_->mesh;
    auto& table = impl_->areaTable;
    // Built on first use, which changes shared state although the method is const, and kept until
    // install clears it. It lists all ground polygons whatever their area, so one table serves
    // every mask.
    if (table.empty()) {
        for (int t = 0; t < mesh.getMaxTiles(); ++t) {
            const dtMeshTile* tile = mesh.getTile(t);
            // Tile slots that hold no tile have a null header.
            if (!tile || !tile->header)
                continue;
            // The base is the reference of the tile's polygon 0; a polygon's index fills the low
            // bits, so OR-ing it in gives that polygon's reference.
            const dtPolyRef base = mesh.getPolyRefBase(tile);
            for (int p = 0; p < tile->header->polyCount; ++p) {
                const dtPoly& poly = tile->polys[p];
                if (poly.getType() != DT_POLYTYPE_GROUND)
                    continue;
                float area = 0.0f;
                const float* va = &tile->verts[poly.verts[0] * 3];
                // Splits the convex polygon into a fan around its first corner. dtTriArea2D
                // returns twice the signed area seen from above, so the sum is halved and its sign
                // dropped: a 4 by 2 quad adds up 8 + 8 and is stored as 8.
                for (int j = 2; j < poly.vertCount; ++j)
                    area +=
                        dtTriArea2D(va, &tile->verts[poly.verts[j - 1] * 3], &tile->verts[poly.verts[j] * 3]);
                table.emplace_back(base | static_cast<dtPolyRef>(p), std::abs(area) * 0.5f);
            }
        }
    }
    auto accepted = [&](dtPolyRef ref) {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        // One shared bit between the polygon's flags and the mask is enough. The low 16 bits match
        // kNavMaxAreas, and kNavAllAreas sets them all.
        return (poly->flags & static_cast<unsigned short>(areaMask & 0xffff)) != 0;
    };
    float total = 0.0f;
    for (const auto& [ref, area] : table)
        if (accepted(ref))
            total += area;
    // Covers both a mask that matches nothing and polygons without any area, so a polygon is
    // certain to be chosen below.
    if (total <= 0.0f)
        return std::nullopt;
    // Walks the areas until pick is used up. With areas 2, 5 and 3 and a random value of 0.4, pick
    // starts at 4, drops to 2 and then to -3, which selects the second polygon.
    float pick = std::clamp(random01(), 0.0f, 1.0f) * total;
    dtPolyRef chosen = 0;
    for (const auto& [ref, area] : table) {
        if (!accepted(ref))
            continue;
        // Set before the test, so that if rounding leaves pick slightly above zero at the end, the
        // last accepted polygon is used.
        chosen = ref;
        pick -= area;
        if (pick <= 0.0f)
            break;
    }
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh.getTileAndPolyByRefUnsafe(chosen, &tile, &poly);
    float verts[3 * DT_VERTS_PER_POLYGON];
    float weights[DT_VERTS_PER_POLYGON];
    for (int j = 0; j < poly->vertCount; ++j)
        dtVcopy(&verts[j * 3], &tile->verts[poly->verts[j] * 3]);
    const float s = std::clamp(random01(), 0.0f, 1.0f);
    const float t = std::clamp(random01(), 0.0f, 1.0f);
    Vec3 point;
    dtRandomPointInConvexPoly(verts, poly->vertCount, weights, s, t, dtv(point));
    // The random point lies on the polygon's coarse shape; the detail mesh gives the real ground
    // height. If that lookup fails, the coarse height is kept.
    float height = point.y;
    if (dtStatusSucceed(impl_->query->getPolyHeight(chosen, dtv(point), &height)))
        point.y = height;
    return point;
}

// Flattens all tiles into one list. Vertices are shared within a tile but not between tiles, so
// points on tile borders appear once per tile.
NavTriangulation NavMesh::triangulation() const {
    NavTriangulation out;
    if (empty())
        return out;
    const dtNavMesh& mesh = *impl_->mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header)
            continue;
        const dtMeshHeader& h = *tile->header;
        // Each tile adds its polygon vertices first and its detail vertices right after them; the
        // index arithmetic below depends on that order.
        const int base = static_cast<int>(out.vertices.size());
        for (int v = 0; v < h.vertCount; ++v)
            out.vertices.push_back(fromDt(&tile->verts[v * 3]));
        for (int v = 0; v < h.detailVertCount; ++v)
            out.vertices.push_back(fromDt(&tile->detailVerts[v * 3]));
        for (int p = 0; p < h.polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND)
                continue;
            const dtPolyDetail& pd = tile->detailMeshes[p];
            for (int j = 0; j < pd.triCount; ++j) {
                // A detail triangle takes four bytes: three corner numbers and a flag byte that is
                // not needed here.
                const unsigned char* tri = &tile->detailTris[(pd.triBase + static_cast<unsigned>(j)) * 4];
                for (int k = 0; k < 3; ++k) {
                    // Corner numbers below the polygon's vertex count mean its own corners, and
                    // higher ones its extra detail vertices. With base 100, 40 tile vertices,
                    // vertBase 7 and a four-sided polygon, corner 5 maps to 100 + 40 + 7 + 1 =
                    // 148.
                    const int i =
                        tri[k] < poly.vertCount
                            ? base + poly.verts[tri[k]]
                            : base + h.vertCount + static_cast<int>(pd.vertBase) + (tri[k] - poly.vertCount);
                    out.indices.push_back(i);
                }
                out.areas.push_back(poly.getArea());
            }
        }
    }
    return out;
}

} // namespace engine
