// Baking a NavMesh with Recast: the settings and the geometry are checked, the walkable
// bounds are split into square tiles, each tile is baked on its own (nav_tile_bake.cpp) on
// every core the machine has, and the tiles are assembled into one Detour mesh. Tiles are
// independent and assembled in grid order, so the result does not depend on how many
// threads baked it.
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh_impl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace engine {

using namespace navbake;

namespace {

constexpr int kMaxProblemLines = 20;
constexpr int kVertsPerPoly = 6;
// Detour keeps 22 bits of a 32-bit polygon reference for the tile and polygon indices.
constexpr int kRefBits = 22;
constexpr int kMinPolyBits = 10;
// Recast stores span heights in 13 bits.
constexpr int kMaxSpanHeight = 8000;

// The report's problem lines, at most kMaxProblemLines of them and a count of the rest.
class Problems {
public:
    explicit Problems(NavBuildReport& report) : report_(report) {}
    void add(const std::string& line) {
        if (static_cast<int>(report_.problems.size()) < kMaxProblemLines)
            report_.problems.push_back(line);
        else
            ++hidden_;
    }
    void finish() {
        if (hidden_ > 0)
            report_.problems.push_back("... and " + std::to_string(hidden_) + " more problems");
        hidden_ = 0;
    }

private:
    NavBuildReport& report_;
    int hidden_ = 0;
};

int ceilLog2(unsigned v) {
    int bits = 0;
    while ((1u << bits) < v)
        ++bits;
    return bits;
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Settings that would make Recast divide by zero or loop forever fall back to defaults.
NavBuildSettings checkedSettings(const NavBuildSettings& requested, Problems& problems) {
    NavBuildSettings s = requested;
    const NavBuildSettings defaults;
    auto sane = [&](float& value, float fallback, const char* name, float minimum) {
        if (!(std::isfinite(value) && value >= minimum)) {
            problems.add(std::string("setting ") + name + " is out of range; using the default");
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
        problems.add("setting tileCells is out of range; using the default");
        s.tileCells = defaults.tileCells;
    }
    return s;
}

// Every triangle checked and given its Recast area (walkable marks on slopes an agent can
// stand on), every solid checked, and the bounds of what was kept.
BakeInput checkInput(const NavGeometry& geometry, const NavBuildSettings& s, Problems& problems) {
    BakeInput in;
    const int vertexCount = static_cast<int>(geometry.vertices.size());
    const int triangleCount = geometry.triangleCount();
    if (geometry.marks.size() != static_cast<std::size_t>(triangleCount))
        problems.add("the geometry has " + std::to_string(geometry.marks.size()) + " marks for " +
                     std::to_string(triangleCount) + " triangles; unmarked triangles are obstacles");
    if (geometry.indices.size() % 3 != 0)
        problems.add("the index list is not a whole number of triangles");

    const float cosSlope = std::cos(s.maxSlope * kDeg2Rad);
    in.areas.assign(static_cast<std::size_t>(triangleCount), 0);
    in.usable.assign(static_cast<std::size_t>(triangleCount), 0);
    in.walkMin = in.allMin = Vec3(std::numeric_limits<float>::max());
    in.walkMax = in.allMax = Vec3(std::numeric_limits<float>::lowest());
    for (int t = 0; t < triangleCount; ++t) {
        const int* idx = &geometry.indices[static_cast<std::size_t>(t) * 3];
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= vertexCount || idx[1] >= vertexCount ||
            idx[2] >= vertexCount) {
            problems.add("triangle " + std::to_string(t) + " refers to a vertex that does not exist; skipped");
            continue;
        }
        const Vec3& a = geometry.vertices[static_cast<std::size_t>(idx[0])];
        const Vec3& b = geometry.vertices[static_cast<std::size_t>(idx[1])];
        const Vec3& c = geometry.vertices[static_cast<std::size_t>(idx[2])];
        if (!finite(a) || !finite(b) || !finite(c)) {
            problems.add("triangle " + std::to_string(t) + " has a non-finite vertex; skipped");
            continue;
        }
        const std::uint8_t mark = static_cast<std::size_t>(t) < geometry.marks.size()
                                      ? geometry.marks[static_cast<std::size_t>(t)]
                                      : kNavObstacle;
        if (mark != kNavObstacle && mark >= kNavMaxAreas)
            problems.add("triangle " + std::to_string(t) + " has area " + std::to_string(mark) + ", outside 0.." +
                         std::to_string(kNavMaxAreas - 1) + "; treated as an obstacle");
        in.usable[static_cast<std::size_t>(t)] = 1;
        const Vec3 lo = glm::min(a, glm::min(b, c));
        const Vec3 hi = glm::max(a, glm::max(b, c));
        in.allMin = glm::min(in.allMin, lo);
        in.allMax = glm::max(in.allMax, hi);
        if (mark >= kNavMaxAreas)
            continue;
        const Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len <= 0.0f || n.y / len <= cosSlope)
            continue;
        in.areas[static_cast<std::size_t>(t)] = static_cast<unsigned char>(mark + 1);
        in.anyWalkable = true;
        in.walkMin = glm::min(in.walkMin, lo);
        in.walkMax = glm::max(in.walkMax, hi);
    }

    in.solids.reserve(geometry.solids.size());
    for (std::size_t i = 0; i < geometry.solids.size(); ++i) {
        const Mat4& m = geometry.solids[i].unitToWorld;
        const float det = glm::determinant(glm::mat3(m));
        bool ok = std::isfinite(det) && std::abs(det) > 1e-9f;
        for (int c = 0; c < 4 && ok; ++c)
            ok = std::isfinite(m[c][0]) && std::isfinite(m[c][1]) && std::isfinite(m[c][2]) &&
                 std::isfinite(m[c][3]);
        if (!ok) {
            problems.add("solid " + std::to_string(i) + " has a flat or non-finite transform; skipped");
            continue;
        }
        SolidInput solid;
        solid.worldToUnit = glm::inverse(m);
        solid.min = Vec3(std::numeric_limits<float>::max());
        solid.max = Vec3(std::numeric_limits<float>::lowest());
        for (int c = 0; c < 8; ++c) {
            const Vec3 corner(
                m * Vec4((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f, 1.0f));
            solid.min = glm::min(solid.min, corner);
            solid.max = glm::max(solid.max, corner);
        }
        in.allMin = glm::min(in.allMin, solid.min);
        in.allMax = glm::max(in.allMax, solid.max);
        in.solids.push_back(solid);
    }
    return in;
}

// The Recast configuration and the tile grid over the walkable bounds.
BakeGrid makeGrid(const BakeInput& in, const NavBuildSettings& s) {
    // Only clearance up to the agent's height above a walkable surface matters, so the
    // voxel column is bounded by the walkable surfaces, not by tall buildings.
    BakeGrid grid;
    grid.min = Vec3(in.walkMin.x, std::max(in.allMin.y, in.walkMin.y - s.stepHeight - 1.0f), in.walkMin.z);
    grid.max = Vec3(in.walkMax.x, std::min(in.allMax.y, in.walkMax.y + s.agentHeight + 1.0f), in.walkMax.z);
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
        if (ceilLog2(static_cast<unsigned>(grid.tileCount())) <= kRefBits - kMinPolyBits || tileCells >= 8192)
            break;
        tileCells *= 2;
    }
    cfg.tileSize = tileCells;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    return grid;
}

// The range of tiles a box reaches, border included; false when it lies outside the column.
bool tileRange(const BakeGrid& grid, Vec3 lo, Vec3 hi, int& x0, int& x1, int& z0, int& z1) {
    if (hi.y < grid.min.y || lo.y > grid.max.y)
        return false;
    const float border = static_cast<float>(grid.base.borderSize) * grid.base.cs;
    x0 = std::max(0, static_cast<int>(std::floor((lo.x - border - grid.min.x) / grid.tileWorld)));
    x1 = std::min(grid.tilesX - 1, static_cast<int>(std::floor((hi.x + border - grid.min.x) / grid.tileWorld)));
    z0 = std::max(0, static_cast<int>(std::floor((lo.z - border - grid.min.z) / grid.tileWorld)));
    z1 = std::min(grid.tilesZ - 1, static_cast<int>(std::floor((hi.z + border - grid.min.z) / grid.tileWorld)));
    return x0 <= x1 && z0 <= z1;
}

// Gives each tile the triangles and solids that reach into it or its border.
std::vector<TileInput> distribute(const NavGeometry& geometry, const BakeInput& in, const BakeGrid& grid) {
    std::vector<TileInput> tiles(static_cast<std::size_t>(grid.tileCount()));
    int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    for (int t = 0; t < geometry.triangleCount(); ++t) {
        if (!in.usable[static_cast<std::size_t>(t)])
            continue;
        const int* idx = &geometry.indices[static_cast<std::size_t>(t) * 3];
        const Vec3& a = geometry.vertices[static_cast<std::size_t>(idx[0])];
        const Vec3& b = geometry.vertices[static_cast<std::size_t>(idx[1])];
        const Vec3& c = geometry.vertices[static_cast<std::size_t>(idx[2])];
        if (!tileRange(grid, glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c)), x0, x1, z0, z1))
            continue;
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                TileInput& tile = tiles[static_cast<std::size_t>(z * grid.tilesX + x)];
                tile.triangles.insert(tile.triangles.end(), idx, idx + 3);
                tile.areas.push_back(in.areas[static_cast<std::size_t>(t)]);
            }
        }
    }
    for (const SolidInput& solid : in.solids) {
        if (!tileRange(grid, solid.min, solid.max, x0, x1, z0, z1))
            continue;
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                tiles[static_cast<std::size_t>(z * grid.tilesX + x)].solids.push_back(&solid);
    }
    for (TileInput& tile : tiles) {
        tile.vertices = &geometry.vertices.data()->x;
        tile.vertexCount = static_cast<int>(geometry.vertices.size());
    }
    return tiles;
}

// Bakes the tiles on every core: each worker takes the next unbaked tile until none is left.
std::vector<TileOutput> bakeTiles(const BakeGrid& grid, const std::vector<TileInput>& tiles) {
    const int tileCount = grid.tileCount();
    std::vector<TileOutput> outputs(static_cast<std::size_t>(tileCount));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < tileCount; i = next.fetch_add(1))
            if (!tiles[static_cast<std::size_t>(i)].areas.empty())
                buildTile(grid, i % grid.tilesX, i / grid.tilesX, tiles[static_cast<std::size_t>(i)],
                          outputs[static_cast<std::size_t>(i)]);
    };
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    try {
        for (int i = 1; i < std::min(cores, tileCount); ++i)
            workers.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer threads than hoped for; the calling thread does the rest.
    }
    work();
    for (std::thread& w : workers)
        w.join();
    return outputs;
}

// The baked tiles in one Detour mesh, added in grid order (null mesh when Detour could not
// make one; the tile data is freed either way).
struct Assembled {
    DetourMeshPtr mesh;
    dtNavMeshParams params{};
    NavBounds bounds;
};

Assembled assemble(const BakeGrid& grid, std::vector<TileOutput>& outputs, NavBuildReport& report) {
    Assembled result;
    const int tileCount = grid.tileCount();
    dtNavMeshParams& params = result.params;
    params.orig[0] = grid.min.x;
    params.orig[1] = grid.min.y;
    params.orig[2] = grid.min.z;
    params.tileWidth = grid.tileWorld;
    params.tileHeight = grid.tileWorld;
    const int tileBits = std::min(ceilLog2(static_cast<unsigned>(tileCount)), kRefBits - kMinPolyBits);
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (kRefBits - tileBits);

    DetourMeshPtr mesh(dtAllocNavMesh());
    const bool ok = mesh && dtStatusSucceed(mesh->init(&params));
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
    if (ok)
        result.mesh = std::move(mesh);
    result.bounds = {meshMin, meshMax};
    return result;
}

} // namespace

NavBuildReport NavMesh::build(const NavGeometry& geometry, const NavBuildSettings& requested) {
    NavBuildReport report;
    Problems problems(report);
    const NavBuildSettings s = checkedSettings(requested, problems);
    clear();
    impl_->settings = s;
    impl_->inputHash = hashNavInput(geometry, requested);
    const BakeInput input = checkInput(geometry, s, problems);
    problems.finish();

    auto finishEmpty = [&](NavBuildStatus status) {
        impl_->install(nullptr);
        report.status = status;
        return report;
    };
    if (!input.anyWalkable)
        return finishEmpty(NavBuildStatus::Empty);

    const BakeGrid grid = makeGrid(input, s);
    std::vector<TileOutput> outputs = bakeTiles(grid, distribute(geometry, input, grid));

    Assembled assembled = assemble(grid, outputs, report);
    if (!assembled.mesh) {
        report.problems.push_back("the Detour mesh could not be created");
        return finishEmpty(NavBuildStatus::Failed);
    }
    if (report.tiles == 0)
        return finishEmpty(NavBuildStatus::Empty);

    impl_->params = assembled.params;
    impl_->polygons = report.polygons;
    impl_->bounds = assembled.bounds;
    if (!impl_->install(std::move(assembled.mesh))) {
        report.problems.push_back("the Detour query could not be created");
        impl_->polygons = 0;
        impl_->bounds = {};
        return finishEmpty(NavBuildStatus::Failed);
    }
    report.status = NavBuildStatus::Ok;
    return report;
}

} // namespace engine
