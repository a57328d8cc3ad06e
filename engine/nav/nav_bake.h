// Private to engine/nav: the stages of a bake shared by nav_mesh_build.cpp (settings, input
// checks, the tile grid, the workers, assembly) and nav_tile_bake.cpp (one tile through
// Recast). A bake is: checked settings → checked input (each triangle's Recast area, the
// solids) → a grid of square tiles with the triangles and solids that reach each one → every
// tile rasterised and polygonised on its own (on all cores) → the tiles added to one mesh.
#pragma once

#include "engine/nav/nav_mesh.h"

#include <Recast.h>

#include <string>
#include <vector>

namespace engine::navbake {

// A solid box as the rasteriser needs it: world to unit cube, and its world bounds.
struct SolidInput {
    Mat4 worldToUnit{1.0f};
    Vec3 min{0.0f};
    Vec3 max{0.0f};
};

// The checked input of a bake: every triangle's Recast area (0 = not walkable), whether it
// may be used at all, the solids, and the bounds of the walkable and of all geometry.
struct BakeInput {
    std::vector<unsigned char> areas;
    std::vector<char> usable;
    std::vector<SolidInput> solids;
    Vec3 walkMin{0.0f}, walkMax{0.0f};
    Vec3 allMin{0.0f}, allMax{0.0f};
    bool anyWalkable = false;
};

// The square tiles the bake is cut into, and the Recast configuration they share.
struct BakeGrid {
    rcConfig base{};
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    float tileWorld = 0.0f;
    int tilesX = 0;
    int tilesZ = 0;
    int tileCount() const { return tilesX * tilesZ; }
};

// What one tile is baked from: the triangles and solids that reach into it or its border.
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

// Bakes one tile into Detour tile data; out.data stays null when the tile has nothing
// walkable or Recast failed (the reason is in out.errors).
void buildTile(const BakeGrid& grid, int tx, int tz, const TileInput& input, TileOutput& out);

} // namespace engine::navbake
