/*
 * Sorts world-space pieces into ground cells and prepares per cell the arrays a renderer can draw
 * and cull from. setPieces() replaces the earlier content completely, while enabling and disabling
 * only add the component to RenderLists or take it out. Within a cell, instances, spheres and
 * casts run in parallel: the same index means the same piece.
 */
#include "engine/render/static_shapes.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/render/mesh_instances.h"
#include "engine/render/render_lists.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace engine {

void StaticShapes::setPieces(std::span<const StaticPiece> pieces, float cellSize) {
    // The negated test also catches NaN, which would otherwise spoil every cell key.
    if (!(std::isfinite(cellSize) && cellSize > 0.0f))
        cellSize = 64.0f;
    // Cells keyed by their place on the ground, in a fixed order so that frames repeat.
    std::map<std::pair<int, int>, std::vector<const StaticPiece*>> byCell;
    pieces_ = 0;
    for (const StaticPiece& p : pieces) {
        if (!finiteMatrix(p.model))
            continue;
        const Vec3 at(p.model[3]);
        // floor rather than truncation, so the cells either side of zero stay apart: with size 64,
        // x = -10 falls in cell -1 and x = 10 in cell 0.
        byCell[{static_cast<int>(std::floor(at.x / cellSize)), static_cast<int>(std::floor(at.z / cellSize))}]
            .push_back(&p);
        ++pieces_;
    }
    cells_.clear();
    cells_.reserve(byCell.size());
    for (auto& [key, list] : byCell) {
        Cell& cell = cells_.emplace_back();
        // Sorting makes each mesh kind one unbroken run, as first and count require; stability
        // keeps the given order within a kind.
        std::stable_sort(list.begin(), list.end(),
                         [](const StaticPiece* a, const StaticPiece* b) { return a->mesh < b->mesh; });
        // Inverted bounds, so that the first piece sets both. A cell exists only because a piece
        // was put in it, so they never stay inverted.
        cell.min = Vec3(std::numeric_limits<float>::max());
        cell.max = Vec3(std::numeric_limits<float>::lowest());
        cell.instances.reserve(list.size());
        cell.spheres.reserve(list.size());
        cell.casts.reserve(list.size());
        for (const StaticPiece* p : list) {
            const int k = static_cast<int>(p->mesh);
            // Three pieces of one kind followed by two of another give first 0 and 3. An absent
            // kind keeps first 0, so count must be checked.
            if (cell.count[k]++ == 0)
                cell.first[k] = static_cast<int>(cell.instances.size());
            cell.instances.push_back(makeInstance(p->model, p->color, packEmission(p->emission, p->style)));
            const Vec4 sphere = unitMeshSphere(p->model);
            cell.spheres.push_back(sphere);
            cell.casts.push_back(p->castShadows ? 1 : 0);
            // Bounds come from the enclosing spheres, so they may extend beyond the cell's square.
            cell.min = glm::min(cell.min, Vec3(sphere) - Vec3(sphere.w));
            cell.max = glm::max(cell.max, Vec3(sphere) + Vec3(sphere.w));
        }
    }
}

void StaticShapes::onEnable() {
    RenderLists::add(gameObject().engine().subsystem<RenderLists>().statics, this);
}

void StaticShapes::onDisable() {
    if (auto* lists = gameObject().engine().findSubsystem<RenderLists>())
        RenderLists::remove(lists->statics, this);
}

KARVOSSA_REFLECT(StaticShapes) {
    reflect::Class<StaticShapes>("StaticShapes").base<Behaviour>();
}

} // namespace engine
