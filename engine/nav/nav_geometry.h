// Input of a navigation-mesh bake: a triangle soup in world space with one mark per triangle
// (the walkable area it belongs to, or obstacle), and the agent and voxel settings the bake
// uses. The component layer fills it from the scene's marked shapes; tests and benchmarks
// fill it directly.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// Areas are numbered 0..kNavMaxAreas-1; area 0 is the ordinary walkable surface and an
// area mask has bit (1 << area) set for each area it accepts.
constexpr int kNavMaxAreas = 16;
constexpr int kNavAllAreas = -1;
// The triangle mark of geometry that blocks agents and is never walked on.
constexpr std::uint8_t kNavObstacle = 0xff;

struct NavBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float maxSlope = 45.0f; // degrees
    float stepHeight = 0.4f;
    float cellSize = 0.25f;     // horizontal voxel size
    float cellHeight = 0.1f;    // vertical voxel size
    int tileCells = 256;        // tile width in cells
    float minRegionArea = 2.0f; // square metres; smaller isolated islands are dropped
    friend bool operator==(const NavBuildSettings&, const NavBuildSettings&) = default;
};

// Every bake setting, by its name in the project settings, in the order the cache file keeps
// them. The cache key, the cache file and the project settings all walk this one list, so a
// setting added here is hashed, stored and read alike. visit(name, field) gets each field
// (float& or int&, const when settings is const).
template <class Settings, class Visit> void forEachNavSetting(Settings& settings, Visit&& visit) {
    visit("agentRadius", settings.agentRadius);
    visit("agentHeight", settings.agentHeight);
    visit("maxSlope", settings.maxSlope);
    visit("stepHeight", settings.stepHeight);
    visit("cellSize", settings.cellSize);
    visit("cellHeight", settings.cellHeight);
    visit("tileCells", settings.tileCells);
    visit("minRegionArea", settings.minRegionArea);
}

// A box filled in solid: the bake treats everything inside it as occupied, so the ground
// under a building box is never walkable, however tall the building. It maps the cube
// [-0.5, 0.5]³ to the world.
struct NavSolid {
    Mat4 unitToWorld{1.0f};
    std::uint8_t mark = kNavObstacle;
};

class NavGeometry {
public:
    std::vector<Vec3> vertices;
    std::vector<int> indices;        // three per triangle
    std::vector<std::uint8_t> marks; // one per triangle: an area number or kNavObstacle
    std::vector<NavSolid> solids;    // their surfaces are among the triangles as well

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    bool empty() const { return indices.empty(); }
    void clear();

    // Appends triangles given in local space, transformed by localToWorld. Triangles are
    // surfaces only: the inside of a closed mesh is not filled.
    void addTriangles(std::span<const Vec3> localVertices, std::span<const int> triangleIndices,
                      std::uint8_t mark, const Mat4& localToWorld = Mat4(1.0f));
    // Appends a solid box of the given size centred at center (local space): its twelve
    // triangles and its volume.
    void addBox(Vec3 center, Vec3 size, std::uint8_t mark, const Mat4& localToWorld = Mat4(1.0f));
    // Appends a horizontal rectangle (two triangles facing up) spanning the given corners.
    void addQuad(Vec3 minCorner, Vec3 maxCorner, std::uint8_t mark);
    // Appends another geometry (its triangles, marks and solids), moved by localToWorld.
    void append(const NavGeometry& other, const Mat4& localToWorld = Mat4(1.0f));
};

// A stable 64-bit digest of the geometry and the settings: the key of a cached bake.
std::uint64_t hashNavInput(const NavGeometry& geometry, const NavBuildSettings& settings);

} // namespace engine
