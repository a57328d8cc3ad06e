// Private to engine/nav and included only by its .cpp files: the Detour objects behind a
// NavMesh, shared by the bake, the file format, the queries and the crowd.
#pragma once

#include "engine/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>

namespace engine {

struct DetourMeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct DetourQueryDeleter {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
using DetourMeshPtr = std::unique_ptr<dtNavMesh, DetourMeshDeleter>;
using DetourQueryPtr = std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter>;

// Node pool of the queries that search (paths); enough for paths across a city.
constexpr int kNavQueryNodes = 8192;

struct NavMesh::Impl {
    DetourMeshPtr mesh;
    DetourQueryPtr query;
    NavBuildSettings settings;
    dtNavMeshParams params{};
    NavBounds bounds;
    std::uint64_t inputHash = 0;
    std::uint64_t revision = 0;
    int polygons = 0;
    // Cumulative polygon areas for random points, filled on first use.
    mutable std::vector<std::pair<dtPolyRef, float>> areaTable;

    // Installs a mesh (may have no tiles) with its query object.
    bool install(DetourMeshPtr newMesh);
    // Half extents of the box in which a point counts as near the mesh.
    Vec3 nearExtents() const;
};

// Detour filters select polygons by flags: a polygon of area a carries flag 1 << a.
inline dtQueryFilter navFilter(int areaMask) {
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter.setExcludeFlags(0);
    return filter;
}

// The polygon nearest to position, searching a box of extents first and widening it until
// it spans the whole mesh; 0 when the filter accepts no polygon at all.
dtPolyRef findNearestPolyWidening(const dtNavMeshQuery& query, const dtQueryFilter& filter, Vec3 position,
                                  Vec3 extents, const NavBounds& bounds, Vec3& nearest);
// Whether a requested point and the mesh point found for it are close enough for the point
// to count as on the mesh.
bool nearEnough(const NavBuildSettings& settings, Vec3 requested, Vec3 onMesh);

inline const float* dtv(const Vec3& v) {
    return &v.x;
}
inline float* dtv(Vec3& v) {
    return &v.x;
}
inline Vec3 fromDt(const float* v) {
    return Vec3(v[0], v[1], v[2]);
}

} // namespace engine
