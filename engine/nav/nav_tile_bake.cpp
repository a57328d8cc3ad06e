// One tile of a bake through Recast: rasterise its triangles and solids into a heightfield,
// filter what an agent cannot stand on, build regions, contours and polygons, and turn them
// into Detour tile data.
#include "engine/nav/nav_bake.h"

#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace engine::navbake {
namespace {

// Keeps Recast's error lines instead of printing them.
class BakeContext : public rcContext {
public:
    BakeContext() : rcContext(true) { enableTimer(false); }
    std::vector<std::string> errors;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR)
            errors.emplace_back(msg, static_cast<std::size_t>(std::max(len, 0)));
    }
};

struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, HeightfieldDeleter>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, CompactDeleter>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, PolyMeshDeleter>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, DetailDeleter>;

// Fills the columns of a solid: at each cell centre the vertical line through the box gives
// the occupied height range (the box may be turned any way). The fill carries no walkable
// area; where the box's top is walkable, its rasterised top face merges with the fill and
// keeps its area.
void fillSolid(rcContext& ctx, rcHeightfield& hf, const rcConfig& cfg, const SolidInput& solid) {
    const int top =
        std::min(RC_SPAN_MAX_HEIGHT, static_cast<int>(std::ceil((cfg.bmax[1] - cfg.bmin[1]) / cfg.ch)));
    const int x0 = std::max(0, static_cast<int>(std::floor((solid.min.x - cfg.bmin[0]) / cfg.cs)));
    const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((solid.max.x - cfg.bmin[0]) / cfg.cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((solid.min.z - cfg.bmin[2]) / cfg.cs)));
    const int z1 =
        std::min(hf.height - 1, static_cast<int>(std::floor((solid.max.z - cfg.bmin[2]) / cfg.cs)));
    const Vec3 dir(solid.worldToUnit[1]); // the unit-space step of one metre up
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const float wx = cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs;
            const float wz = cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs;
            const Vec3 origin(solid.worldToUnit * Vec4(wx, 0.0f, wz, 1.0f));
            float lo = std::numeric_limits<float>::lowest(), hi = std::numeric_limits<float>::max();
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                if (std::abs(dir[k]) < 1e-12f) {
                    inside = std::abs(origin[k]) <= 0.5f;
                    continue;
                }
                float t0 = (-0.5f - origin[k]) / dir[k], t1 = (0.5f - origin[k]) / dir[k];
                if (t0 > t1)
                    std::swap(t0, t1);
                lo = std::max(lo, t0);
                hi = std::min(hi, t1);
                inside = lo < hi;
            }
            if (!inside)
                continue;
            const int smin = static_cast<int>(std::floor((lo - cfg.bmin[1]) / cfg.ch));
            const int smax = static_cast<int>(std::ceil((hi - cfg.bmin[1]) / cfg.ch));
            if (smax < 0 || smin > top)
                continue;
            const int a = std::clamp(smin, 0, top);
            const int b = std::clamp(smax, a + 1, std::max(top, a + 1));
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(a), static_cast<unsigned short>(b),
                      RC_NULL_AREA, cfg.walkableClimb);
        }
    }
}

// The tile's configuration: the shared one with the tile's bounds, border included.
rcConfig tileConfig(const BakeGrid& grid, int tx, int tz) {
    rcConfig cfg = grid.base;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = grid.min.x + static_cast<float>(tx) * grid.tileWorld - border;
    cfg.bmin[1] = grid.min.y;
    cfg.bmin[2] = grid.min.z + static_cast<float>(tz) * grid.tileWorld - border;
    cfg.bmax[0] = grid.min.x + static_cast<float>(tx + 1) * grid.tileWorld + border;
    cfg.bmax[1] = grid.max.y;
    cfg.bmax[2] = grid.min.z + static_cast<float>(tz + 1) * grid.tileWorld + border;
    return cfg;
}

// Triangles and solids into a heightfield, then the spans an agent can stand on, eroded by
// its radius and cut into regions. Null when Recast failed.
CompactPtr rasterise(BakeContext& ctx, const rcConfig& cfg, const TileInput& input) {
    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return nullptr;
    const int triangleCount = static_cast<int>(input.areas.size());
    if (!rcRasterizeTriangles(&ctx, input.vertices, input.vertexCount, input.triangles.data(),
                              input.areas.data(), triangleCount, *solid, cfg.walkableClimb))
        return nullptr;
    for (const SolidInput* box : input.solids)
        fillSolid(ctx, *solid, cfg, *box);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactPtr compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact))
        return nullptr;
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact) || !rcBuildDistanceField(&ctx, *compact) ||
        !rcBuildRegions(&ctx, *compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return nullptr;
    return compact;
}

// Regions into contours, polygons and the detail mesh. False when there is nothing to keep
// or Recast failed.
bool polygonise(BakeContext& ctx, const rcConfig& cfg, rcCompactHeightfield& compact, PolyMeshPtr& polys,
                DetailPtr& detail) {
    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours) ||
        contours->nconts == 0)
        return false;
    polys.reset(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys))
        return false;
    detail.reset(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *polys, compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return false;
    return polys->npolys > 0;
}

// The polygons as Detour tile data.
void detourTile(BakeContext& ctx, const rcConfig& cfg, int tx, int tz, rcPolyMesh& polys,
                const rcPolyMeshDetail& detail, TileOutput& out) {
    if (polys.nverts >= 0xffff) {
        char line[128];
        std::snprintf(line, sizeof line, "tile (%d, %d) has too many vertices (%d); it is left out", tx, tz,
                      polys.nverts);
        ctx.errors.emplace_back(line);
        return;
    }
    // Recast areas are our area + 1 (0 is Recast's "not walkable").
    for (int i = 0; i < polys.npolys; ++i) {
        const int area = std::clamp(static_cast<int>(polys.areas[i]) - 1, 0, kNavMaxAreas - 1);
        polys.areas[i] = static_cast<unsigned char>(area);
        polys.flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams params{};
    params.verts = polys.verts;
    params.vertCount = polys.nverts;
    params.polys = polys.polys;
    params.polyAreas = polys.areas;
    params.polyFlags = polys.flags;
    params.polyCount = polys.npolys;
    params.nvp = polys.nvp;
    params.detailMeshes = detail.meshes;
    params.detailVerts = detail.verts;
    params.detailVertsCount = detail.nverts;
    params.detailTris = detail.tris;
    params.detailTriCount = detail.ntris;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    rcVcopy(params.bmin, polys.bmin);
    rcVcopy(params.bmax, polys.bmax);
    params.walkableHeight = static_cast<float>(cfg.walkableHeight) * cfg.ch;
    params.walkableRadius = static_cast<float>(cfg.walkableRadius) * cfg.cs;
    params.walkableClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
        char line[96];
        std::snprintf(line, sizeof line, "tile (%d, %d) could not be turned into Detour data", tx, tz);
        ctx.errors.emplace_back(line);
        out.data = nullptr;
        out.size = 0;
    }
}

} // namespace

void buildTile(const BakeGrid& grid, int tx, int tz, const TileInput& input, TileOutput& out) {
    BakeContext ctx;
    const rcConfig cfg = tileConfig(grid, tx, tz);
    if (CompactPtr compact = rasterise(ctx, cfg, input)) {
        PolyMeshPtr polys;
        DetailPtr detail;
        if (polygonise(ctx, cfg, *compact, polys, detail))
            detourTile(ctx, cfg, tx, tz, *polys, *detail, out);
    }
    out.errors = std::move(ctx.errors);
}

} // namespace engine::navbake
