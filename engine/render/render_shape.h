// The look of a scene object: a lit primitive (box, sphere, capsule, cylinder, plane or
// wheel) of a size and colour, placed by the object's Transform (scale included) with an
// offset, optionally glowing (lamps, the cut-scenes' material emission) or walled with
// windows (buildings). Content gives buildings, cars and figures their shapes; the renderer
// draws every active one, instanced by mesh.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {

// A wheel is a cylinder turned onto its side: its axle runs along x, size.x is its width and
// size.y its diameter.
enum class ShapeKind { Box, Sphere, Capsule, Cylinder, Plane, Wheel };

class RenderShape final : public Behaviour {
public:
    ShapeKind shape = ShapeKind::Box;
    Vec3 size{1.0f, 1.0f, 1.0f}; // box extents; diameter × height × diameter for round shapes
    Vec3 center{0.0f};           // offset in the object's space
    Color color{0.75f, 0.75f, 0.75f, 1.0f};
    Color emission{0.0f, 0.0f, 0.0f, 1.0f}; // light of its own, added after lighting
    bool windows = false;                   // lit and dark windows on its walls
    bool castShadows = true;

    void onEnable() override;
    void onDisable() override;
};

// The shapes that are drawn, kept by the shapes themselves (one list per engine).
class RenderShapeList final : public Subsystem {
public:
    explicit RenderShapeList(Engine&) {}
    void add(RenderShape* s);
    void remove(RenderShape* s);
    const std::vector<RenderShape*>& shapes() const { return shapes_; }

private:
    std::vector<RenderShape*> shapes_;
};

} // namespace engine
