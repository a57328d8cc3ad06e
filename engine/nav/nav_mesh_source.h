// NavMeshSource: marks a piece of static scene geometry for the navigation bake, as walkable
// surface of an area or as obstacle. The piece is a box (solid: nothing under it is
// walkable) or a triangle mesh (surfaces only), given in the object's local space; or, for
// levels made in code (a generated city), a whole NavGeometry handed over with setGeometry.
// An engine component; the game only authors it in scene files.
#pragma once

#include "engine/core/component.h"
#include "engine/nav/nav_geometry.h"

#include <memory>
#include <vector>

namespace engine {

enum class NavSourceMode { Walkable, Obstacle };
enum class NavSourceShape { Box, Mesh };

class NavMeshSource : public Behaviour {
public:
    NavSourceMode mode = NavSourceMode::Walkable;
    int area = 0; // for walkable sources, 0..kNavMaxAreas-1
    NavSourceShape shape = NavSourceShape::Box;
    Vec3 center{0.0f};
    Vec3 size{1.0f};
    std::vector<Vec3> vertices;
    std::vector<int> triangles; // three vertex indices per triangle

    void onEnable() override;
    void onDisable() override;

    // Replaces what this source contributes with a geometry in the object's local space, marks
    // and solids included (mode, area and shape are then not used). The next use of the mesh
    // bakes again (or finds the bake in the cache).
    void setGeometry(NavGeometry geometry);
    // The same, shared with its owner (a level's generated data) instead of copied.
    void setGeometry(std::shared_ptr<const NavGeometry> geometry);
    bool hasGeometry() const { return geometry_ != nullptr; }

    // Appends this source in world space. Bad data is logged with the object's path and left
    // out; returns false when nothing could be added.
    bool gather(NavGeometry& geometry) const;

private:
    std::shared_ptr<const NavGeometry> geometry_;
};

} // namespace engine
