// NavMeshSource: registration with the navigation subsystem and its geometry.
#include "engine/nav/nav_mesh_source.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/nav/nav_system.h"
#include "engine/reflect/reflect.h"

#include <cmath>

namespace engine {

// Makes NavMeshSource and its enums known to reflection, and connects the component to the
// navigation subsystem. Enabling, disabling or changing a source only registers it and marks the
// mesh as outdated. The work happens later, when the bake calls gather() on each source, which
// appends world-space geometry or refuses with false. Geometry given by setGeometry() takes
// precedence over the authored box or mesh.
KARVOSSA_REFLECT(NavSourceMode) {
    reflect::Enum<NavSourceMode>("NavSourceMode", {{"Walkable", 0}, {"Obstacle", 1}});
}

// The numbers must equal the enumerator values. Reordering NavSourceShape without changing them
// here would tie the names to the wrong shapes.
KARVOSSA_REFLECT(NavSourceShape) {
    reflect::Enum<NavSourceShape>("NavSourceShape", {{"Box", 0}, {"Mesh", 1}});
}

KARVOSSA_REFLECT(NavMeshSource) {
    reflect::Class<NavMeshSource>("NavMeshSource")
        .base<Behaviour>()
        .field("mode", &NavMeshSource::mode)
        .field("area", &NavMeshSource::area)
        .field("shape", &NavMeshSource::shape)
        .field("center", &NavMeshSource::center)
        .field("size", &NavMeshSource::size)
        .field("vertices", &NavMeshSource::vertices)
        .field("triangles", &NavMeshSource::triangles);
}

// Registering does not bake, so many sources enabled during one scene load cost a single bake.
void NavMeshSource::onEnable() {
    gameObject().engine().subsystem<NavSystem>().addSource(*this);
}

// Uses the lookup that can return null, in which case there is no list to leave.
void NavMeshSource::onDisable() {
    if (NavSystem* nav = gameObject().engine().findSubsystem<NavSystem>())
        nav->removeSource(*this);
}

void NavMeshSource::setGeometry(NavGeometry geometry) {
    setGeometry(std::make_shared<const NavGeometry>(std::move(geometry)));
}

// A source that is not active needs no mark, because addSource() sets it when the source is
// enabled. Passing null brings back the authored shape.
void NavMeshSource::setGeometry(std::shared_ptr<const NavGeometry> geometry) {
    geometry_ = std::move(geometry);
    if (isActiveAndEnabled())
        gameObject().engine().subsystem<NavSystem>().markDirty();
}

bool NavMeshSource::gather(NavGeometry& geometry) const {
    if (geometry_) {
        if (geometry_->empty())
            return false;
        geometry.append(*geometry_, transform().localToWorldMatrix());
        return true;
    }
    const std::string where = "NavMeshSource on '" + gameObject().path() + "'";
    // Obstacle is the starting value, so area is looked at only for walkable sources.
    std::uint8_t mark = kNavObstacle;
    if (mode == NavSourceMode::Walkable) {
        if (area < 0 || area >= kNavMaxAreas) {
            Log::warning(where + ": area " + std::to_string(area) + " is outside 0.." +
                         std::to_string(kNavMaxAreas - 1) + "; the source is left out");
            return false;
        }
        mark = static_cast<std::uint8_t>(area);
    }
    const Mat4 toWorld = transform().localToWorldMatrix();
    if (shape == NavSourceShape::Box) {
        // A size of zero is allowed and gives a flat box; negative sizes are refused.
        if (!isFinite(center) || !isFinite(size) || size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) {
            Log::warning(where + ": the box centre or size is not valid; the source is left out");
            return false;
        }
        geometry.addBox(center, size, mark, toWorld);
        return true;
    }

    if (triangles.size() % 3 != 0)
        Log::warning(where + ": " + std::to_string(triangles.size()) +
                     " triangle indices is not a whole number of triangles; the rest is left out");
    // One bad vertex drops the whole source, whereas a bad triangle below drops only itself.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (!isFinite(vertices[i])) {
            Log::warning(where + ": vertex " + std::to_string(i) + " is not finite; the source is left out");
            return false;
        }
    }
    std::vector<int> kept;
    kept.reserve(triangles.size());
    const int count = static_cast<int>(vertices.size());
    // The t + 2 bound leaves out an incomplete last triangle: of 7 indices, 0 to 5 are used.
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
            Log::warning(where + ": triangle " + std::to_string(t / 3) + " refers to a vertex outside 0.." +
                         std::to_string(count - 1) + "; it is left out");
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    // Returning false keeps a source without usable triangles out of the bake's source count.
    if (kept.empty())
        return false;
    // All vertices are passed, including ones no longer used, so the kept indices still fit
    // without renumbering.
    geometry.addTriangles(vertices, kept, mark, toWorld);
    return true;
}

} // namespace engine
