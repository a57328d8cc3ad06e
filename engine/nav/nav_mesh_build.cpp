// Baking a NavMesh with Recast: the geometry is checked, split into square tiles, each tile
// is voxelised and turned into Detour tile data (on worker threads when there are several
// tiles), and the tiles are assembled into one Detour mesh.
#include "engine/nav/nav_mesh_impl.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace engine {
namespace {

constexpr int kMaxProblemLines = 20;
constexpr int kVertsPerPoly = 6;
// Detour keeps 22 bits of a 32-bit polygon reference for the tile and polygon indices.
constexpr int kRefBits = 22;
constexpr int kMinPolyBits = 10;
// Recast stores span heights in 13 bits.
constexpr int kMaxSpanHeight = 8000;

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

struct SolidInput {
    Mat4 worldToUnit{1.0f};
    Vec3 min{0.0f};
    Vec3 max{0.0f};
};

struct TileInput {
    const float* vertices = nullptr;
    int vertexCount = 0;
    std::vector<int> triangles; // indices into vertices, three per triangle
    std::vector<unsigned char> areas;
    std::vector<const SolidInput*> solids;
};

struct TileOutput {
    unsigned char* data = nullptr; // dtAlloc'd, handed to the Detour mesh
    int size = 0;
    std::vector<std::string> errors;
};

struct BakeGrid {
    rcConfig base{};
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    float tileWorld = 0.0f;
    int tilesX = 0;
    int tilesZ = 0;
};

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

void buildTile(const BakeGrid& grid, int tx, int tz, const TileInput& input, TileOutput& out) {
    BakeContext ctx;
    rcConfig cfg = grid.base;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = grid.min.x + static_cast<float>(tx) * grid.tileWorld - border;
    cfg.bmin[1] = grid.min.y;
    cfg.bmin[2] = grid.min.z + static_cast<float>(tz) * grid.tileWorld - border;
    cfg.bmax[0] = grid.min.x + static_cast<float>(tx + 1) * grid.tileWorld + border;
    cfg.bmax[1] = grid.max.y;
    cfg.bmax[2] = grid.min.z + static_cast<float>(tz + 1) * grid.tileWorld + border;

    auto finish = [&] { out.errors = std::move(ctx.errors); };

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return finish();
    const int triangleCount = static_cast<int>(input.areas.size());
    if (!rcRasterizeTriangles(&ctx, input.vertices, input.vertexCount, input.triangles.data(),
                              input.areas.data(), triangleCount, *solid, cfg.walkableClimb))
        return finish();
    for (const SolidInput* box : input.solids)
        fillSolid(ctx, *solid, cfg, *box);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact))
        return finish();
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact))
        return finish();
    if (!rcBuildDistanceField(&ctx, *compact))
        return finish();
    if (!rcBuildRegions(&ctx, *compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return finish();

    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return finish();
    if (contours->nconts == 0)
        return finish();

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys))
        return finish();
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail))
        return finish();
    if (polys->npolys == 0)
        return finish();
    if (polys->nverts >= 0xffff) {
        char line[128];
        std::snprintf(line, sizeof line, "tile (%d, %d) has too many vertices (%d); it is left out", tx, tz,
                      polys->nverts);
        ctx.errors.emplace_back(line);
        return finish();
    }

    // Recast areas are our area + 1 (0 is Recast's "not walkable").
    for (int i = 0; i < polys->npolys; ++i) {
        const int area = std::clamp(static_cast<int>(polys->areas[i]) - 1, 0, kNavMaxAreas - 1);
        polys->areas[i] = static_cast<unsigned char>(area);
        polys->flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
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
    finish();
}

int ceilLog2(unsigned v) {
    int bits = 0;
    while ((1u << bits) < v)
        ++bits;
    return bits;
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void addProblem(std::vector<std::string>& problems, int& hidden, const std::string& line) {
    if (static_cast<int>(problems.size()) < kMaxProblemLines)
        problems.push_back(line);
    else
        ++hidden;
}

} // namespace

NavBuildReport NavMesh::build(const NavGeometry& geometry, const NavBuildSettings& requested) {
    NavBuildReport report;
    int hiddenProblems = 0;
    NavBuildSettings s = requested;
    // Settings that would make Recast divide by zero or loop forever fall back to defaults.
    const NavBuildSettings defaults;
    auto sane = [&](float& value, float fallback, const char* name, float minimum) {
        if (!(std::isfinite(value) && value >= minimum)) {
            addProblem(report.problems, hiddenProblems,
                       std::string("setting ") + name + " is out of range; using the default");
            value = fallback;
        }
    };
    sane(s.agentRadius, defaults.agentRadius, "agentRadius", 0.0f);
    sane(s.agentHeight, defaults.agentHeight, "agentHeight", 0.01f);
    sane(s.maxSlope, defaults.maxSlope, "maxSlope", 0.0f);
    s.maxSlope = std::min(s.maxSlope, 89.9f);
    sane(s.stepHeight, defaults.stepHeight, "stepHeight", 0.0f);
    sane(s.cellSize, defaults.cellSize, "cellSize", 0.01f);
    sane(s.cellHeight, defaults.cellHeight, "cellHeight", 0.01f);
    sane(s.minRegionArea, defaults.minRegionArea, "minRegionArea", 0.0f);
    if (s.tileCells < 16 || s.tileCells > 4096) {
        addProblem(report.problems, hiddenProblems, "setting tileCells is out of range; using the default");
        s.tileCells = defaults.tileCells;
    }

    clear();
    impl_->settings = s;
    impl_->inputHash = hashNavInput(geometry, requested);

    // Check every triangle and give it its Recast area.
    const int vertexCount = static_cast<int>(geometry.vertices.size());
    const int triangleCount = geometry.triangleCount();
    if (geometry.marks.size() != static_cast<std::size_t>(triangleCount)) {
        addProblem(report.problems, hiddenProblems,
                   "the geometry has " + std::to_string(geometry.marks.size()) + " marks for " +
                       std::to_string(triangleCount) + " triangles; unmarked triangles are obstacles");
    }
    if (geometry.indices.size() % 3 != 0)
        addProblem(report.problems, hiddenProblems, "the index list is not a whole number of triangles");

    const float cosSlope = std::cos(s.maxSlope * kDeg2Rad);
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount), 0);
    std::vector<char> usable(static_cast<std::size_t>(triangleCount), 0);
    Vec3 walkMin(std::numeric_limits<float>::max()), walkMax(std::numeric_limits<float>::lowest());
    Vec3 allMin = walkMin, allMax = walkMax;
    bool anyWalkable = false;
    for (int t = 0; t < triangleCount; ++t) {
        const int* idx = &geometry.indices[static_cast<std::size_t>(t) * 3];
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= vertexCount || idx[1] >= vertexCount ||
            idx[2] >= vertexCount) {
            addProblem(report.problems, hiddenProblems,
                       "triangle " + std::to_string(t) + " refers to a vertex that does not exist; skipped");
            continue;
        }
        const Vec3& a = geometry.vertices[static_cast<std::size_t>(idx[0])];
        const Vec3& b = geometry.vertices[static_cast<std::size_t>(idx[1])];
        const Vec3& c = geometry.vertices[static_cast<std::size_t>(idx[2])];
        if (!finite(a) || !finite(b) || !finite(c)) {
            addProblem(report.problems, hiddenProblems,
                       "triangle " + std::to_string(t) + " has a non-finite vertex; skipped");
            continue;
        }
        const std::uint8_t mark = static_cast<std::size_t>(t) < geometry.marks.size()
                                      ? geometry.marks[static_cast<std::size_t>(t)]
                                      : kNavObstacle;
        if (mark != kNavObstacle && mark >= kNavMaxAreas) {
            addProblem(report.problems, hiddenProblems,
                       "triangle " + std::to_string(t) + " has area " + std::to_string(mark) +
                           ", outside 0.." + std::to_string(kNavMaxAreas - 1) + "; treated as an obstacle");
        }
        usable[static_cast<std::size_t>(t)] = 1;
        const Vec3 lo = glm::min(a, glm::min(b, c));
        const Vec3 hi = glm::max(a, glm::max(b, c));
        allMin = glm::min(allMin, lo);
        allMax = glm::max(allMax, hi);
        if (mark >= kNavMaxAreas)
            continue;
        const Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len <= 0.0f || n.y / len <= cosSlope)
            continue;
        areas[static_cast<std::size_t>(t)] = static_cast<unsigned char>(mark + 1);
        anyWalkable = true;
        walkMin = glm::min(walkMin, lo);
        walkMax = glm::max(walkMax, hi);
    }
    std::vector<SolidInput> solids;
    solids.reserve(geometry.solids.size());
    for (std::size_t i = 0; i < geometry.solids.size(); ++i) {
        const Mat4& m = geometry.solids[i].unitToWorld;
        const float det = glm::determinant(glm::mat3(m));
        bool ok = std::isfinite(det) && std::abs(det) > 1e-9f;
        for (int c = 0; c < 4 && ok; ++c)
            ok = std::isfinite(m[c][0]) && std::isfinite(m[c][1]) && std::isfinite(m[c][2]) &&
                 std::isfinite(m[c][3]);
        if (!ok) {
            addProblem(report.problems, hiddenProblems,
                       "solid " + std::to_string(i) + " has a flat or non-finite transform; skipped");
            continue;
        }
        SolidInput in;
        in.worldToUnit = glm::inverse(m);
        in.min = Vec3(std::numeric_limits<float>::max());
        in.max = Vec3(std::numeric_limits<float>::lowest());
        for (int c = 0; c < 8; ++c) {
            const Vec3 corner(
                m * Vec4((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f, 1.0f));
            in.min = glm::min(in.min, corner);
            in.max = glm::max(in.max, corner);
        }
        allMin = glm::min(allMin, in.min);
        allMax = glm::max(allMax, in.max);
        solids.push_back(in);
    }
    if (hiddenProblems > 0)
        report.problems.push_back("... and " + std::to_string(hiddenProblems) + " more problems");

    auto finishEmpty = [&](NavBuildStatus status) {
        impl_->install(nullptr);
        report.status = status;
        return report;
    };
    if (!anyWalkable)
        return finishEmpty(NavBuildStatus::Empty);

    // Only clearance up to the agent's height above a walkable surface matters, so the
    // voxel column is bounded by the walkable surfaces, not by tall buildings.
    BakeGrid grid;
    grid.min = Vec3(walkMin.x, std::max(allMin.y, walkMin.y - s.stepHeight - 1.0f), walkMin.z);
    grid.max = Vec3(walkMax.x, std::min(allMax.y, walkMax.y + s.agentHeight + 1.0f), walkMax.z);
    // Recast rounds a surface up to the top of its voxel. Starting the column just below a
    // multiple of the voxel height keeps floors at such heights (y = 0 above all) at their
    // height instead of a voxel above it.
    grid.min.y = (std::floor(grid.min.y / s.cellHeight) - 0.99f) * s.cellHeight;
    grid.max.y = std::min(grid.max.y, grid.min.y + kMaxSpanHeight * s.cellHeight);

    rcConfig& cfg = grid.base;
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.stepHeight / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = kVertsPerPoly;
    cfg.detailSampleDist = s.cellSize * 6.0f;
    cfg.detailSampleMaxError = s.cellHeight;

    // Grow the tiles until the tile index fits Detour's reference bits.
    int tileCells = s.tileCells;
    for (;;) {
        grid.tileWorld = static_cast<float>(tileCells) * s.cellSize;
        grid.tilesX = std::max(1, static_cast<int>(std::ceil((grid.max.x - grid.min.x) / grid.tileWorld)));
        grid.tilesZ = std::max(1, static_cast<int>(std::ceil((grid.max.z - grid.min.z) / grid.tileWorld)));
        if (ceilLog2(static_cast<unsigned>(grid.tilesX * grid.tilesZ)) <= kRefBits - kMinPolyBits ||
            tileCells >= 8192)
            break;
        tileCells *= 2;
    }
    cfg.tileSize = tileCells;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;

    // Give each tile the triangles that reach into it or its border.
    const int tileCount = grid.tilesX * grid.tilesZ;
    std::vector<TileInput> inputs(static_cast<std::size_t>(tileCount));
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    for (int t = 0; t < triangleCount; ++t) {
        if (!usable[static_cast<std::size_t>(t)])
            continue;
        const int* idx = &geometry.indices[static_cast<std::size_t>(t) * 3];
        const Vec3& a = geometry.vertices[static_cast<std::size_t>(idx[0])];
        const Vec3& b = geometry.vertices[static_cast<std::size_t>(idx[1])];
        const Vec3& c = geometry.vertices[static_cast<std::size_t>(idx[2])];
        const Vec3 lo = glm::min(a, glm::min(b, c));
        const Vec3 hi = glm::max(a, glm::max(b, c));
        if (hi.y < grid.min.y || lo.y > grid.max.y)
            continue;
        const int x0 =
            std::max(0, static_cast<int>(std::floor((lo.x - border - grid.min.x) / grid.tileWorld)));
        const int x1 = std::min(grid.tilesX - 1,
                                static_cast<int>(std::floor((hi.x + border - grid.min.x) / grid.tileWorld)));
        const int z0 =
            std::max(0, static_cast<int>(std::floor((lo.z - border - grid.min.z) / grid.tileWorld)));
        const int z1 = std::min(grid.tilesZ - 1,
                                static_cast<int>(std::floor((hi.z + border - grid.min.z) / grid.tileWorld)));
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                TileInput& in = inputs[static_cast<std::size_t>(z * grid.tilesX + x)];
                in.triangles.insert(in.triangles.end(), idx, idx + 3);
                in.areas.push_back(areas[static_cast<std::size_t>(t)]);
            }
        }
    }
    for (const SolidInput& solid : solids) {
        if (solid.max.y < grid.min.y || solid.min.y > grid.max.y)
            continue;
        const int x0 =
            std::max(0, static_cast<int>(std::floor((solid.min.x - border - grid.min.x) / grid.tileWorld)));
        const int x1 =
            std::min(grid.tilesX - 1,
                     static_cast<int>(std::floor((solid.max.x + border - grid.min.x) / grid.tileWorld)));
        const int z0 =
            std::max(0, static_cast<int>(std::floor((solid.min.z - border - grid.min.z) / grid.tileWorld)));
        const int z1 =
            std::min(grid.tilesZ - 1,
                     static_cast<int>(std::floor((solid.max.z + border - grid.min.z) / grid.tileWorld)));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                inputs[static_cast<std::size_t>(z * grid.tilesX + x)].solids.push_back(&solid);
    }
    for (TileInput& in : inputs) {
        in.vertices = &geometry.vertices.data()->x;
        in.vertexCount = vertexCount;
    }

    std::vector<TileOutput> outputs(static_cast<std::size_t>(tileCount));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < tileCount; i = next.fetch_add(1)) {
            if (!inputs[static_cast<std::size_t>(i)].areas.empty())
                buildTile(grid, i % grid.tilesX, i / grid.tilesX, inputs[static_cast<std::size_t>(i)],
                          outputs[static_cast<std::size_t>(i)]);
        }
    };
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    std::vector<std::thread> workers;
    try {
        for (int i = 1; i < std::min(threads, tileCount); ++i)
            workers.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer threads than hoped for; the calling thread does the rest.
    }
    work();
    for (std::thread& w : workers)
        w.join();

    // Assemble the tiles.
    dtNavMeshParams params{};
    params.orig[0] = grid.min.x;
    params.orig[1] = grid.min.y;
    params.orig[2] = grid.min.z;
    params.tileWidth = grid.tileWorld;
    params.tileHeight = grid.tileWorld;
    const int tileBits = std::min(ceilLog2(static_cast<unsigned>(tileCount)), kRefBits - kMinPolyBits);
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (kRefBits - tileBits);

    DetourMeshPtr mesh(dtAllocNavMesh());
    bool ok = mesh && dtStatusSucceed(mesh->init(&params));
    Vec3 meshMin(std::numeric_limits<float>::max()), meshMax(std::numeric_limits<float>::lowest());
    for (int i = 0; i < tileCount; ++i) {
        TileOutput& out = outputs[static_cast<std::size_t>(i)];
        for (const std::string& e : out.errors)
            report.problems.push_back("Recast: " + e);
        if (!out.data)
            continue;
        const auto* header = reinterpret_cast<const dtMeshHeader*>(out.data);
        const int polyCount = header->polyCount;
        if (polyCount > params.maxPolys) {
            report.problems.push_back("tile (" + std::to_string(i % grid.tilesX) + ", " +
                                      std::to_string(i / grid.tilesX) +
                                      ") has more polygons than the mesh can address; it is left out");
            dtFree(out.data);
            continue;
        }
        meshMin = glm::min(meshMin, fromDt(header->bmin));
        meshMax = glm::max(meshMax, fromDt(header->bmax));
        if (ok && dtStatusSucceed(mesh->addTile(out.data, out.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            ++report.tiles;
            report.polygons += polyCount;
        } else {
            dtFree(out.data);
        }
        out.data = nullptr;
    }
    if (!ok) {
        report.problems.push_back("the Detour mesh could not be created");
        return finishEmpty(NavBuildStatus::Failed);
    }
    if (report.tiles == 0)
        return finishEmpty(NavBuildStatus::Empty);

    impl_->params = params;
    impl_->polygons = report.polygons;
    impl_->bounds = {meshMin, meshMax};
    if (!impl_->install(std::move(mesh))) {
        report.problems.push_back("the Detour query could not be created");
        impl_->polygons = 0;
        impl_->bounds = {};
        return finishEmpty(NavBuildStatus::Failed);
    }
    report.status = NavBuildStatus::Ok;
    return report;
}

} // namespace engine
