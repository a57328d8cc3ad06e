// Shapes that never move, handed over in code by a level generator (the city) as world-space
// pieces: a static batch. The pieces are grouped into square cells on the ground, each with
// its bounds and its instances already made and sorted by mesh, so the world renderer culls a
// whole cell with one box test, tests single pieces only in cells the view cuts, and copies
// the rest as they are. No scene object stands behind a piece, so a city of tens of thousands
// of pieces costs the frame a few hundred cell tests.
//
// The batch follows its object's active state and its own enabled flag; moving its object does
// not move the pieces (they are in world space).
#pragma once

#include "engine/core/component.h"
#include "engine/render/gpu_device.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

struct StaticPiece {
    MeshKind mesh = MeshKind::Box;
    Mat4 model{1.0f}; // the unit mesh to the world
    Color color;
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};
    SurfaceStyle style = SurfaceStyle::Plain;
    bool castShadows = true;
};

class StaticShapes final : public Behaviour {
public:
    struct Cell {
        Vec3 min{0.0f}, max{0.0f};          // bounds of every piece in the cell
        std::vector<MeshInstance> instances; // sorted by mesh kind
        int first[kMeshKindCount] = {};
        int count[kMeshKindCount] = {};
        std::vector<Vec4> spheres;          // per instance: centre and radius
        std::vector<std::uint8_t> casts;    // per instance: casts a shadow
    };

    // Replaces the pieces, grouped by their centres into cells of cellSize metres. Pieces with
    // non-finite matrices are left out.
    void setPieces(std::span<const StaticPiece> pieces, float cellSize = 64.0f);
    const std::vector<Cell>& cells() const { return cells_; }
    std::size_t pieceCount() const { return pieces_; }

    void onEnable() override;
    void onDisable() override;

private:
    std::vector<Cell> cells_;
    std::size_t pieces_ = 0;
};

} // namespace engine
