// The stand-in look of a scene object until meshes come: a flat-shaded primitive (box,
// sphere, capsule, cylinder or plane) of a size and colour, placed by the object's Transform
// (scale included) with an offset. Content gives buildings, cars and figures their shapes;
// the renderer draws every active one.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {

enum class ShapeKind { Box, Sphere, Capsule, Cylinder, Plane };

class RenderShape final : public Behaviour {
public:
    ShapeKind shape = ShapeKind::Box;
    Vec3 size{1.0f, 1.0f, 1.0f}; // box extents; diameter × height × diameter for round shapes
    Vec3 center{0.0f};           // offset in the object's space
    Color color{0.75f, 0.75f, 0.75f, 1.0f};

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
