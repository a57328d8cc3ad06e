/*
 * Keeps the engine's list of enabled shapes and registers the shape component for reflection.
 * Shapes add and remove themselves as they are enabled and disabled; the list stores bare pointers
 * and owns none of them.
 */
#include "engine/render/render_shape.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"

#include <algorithm>

namespace engine {

void RenderShape::onEnable() {
    gameObject().engine().subsystem<RenderShapeList>().add(this);
}

void RenderShape::onDisable() {
    if (auto* list = gameObject().engine().findSubsystem<RenderShapeList>())
        list->remove(this);
}

void RenderShapeList::add(RenderShape* s) {
    if (std::find(shapes_.begin(), shapes_.end(), s) == shapes_.end())
        shapes_.push_back(s);
}

// The remaining shapes keep their order, and removing one that is not listed changes nothing.
void RenderShapeList::remove(RenderShape* s) {
    shapes_.erase(std::remove(shapes_.begin(), shapes_.end(), s), shapes_.end());
}

KARVOSSA_REFLECT(RenderShape) {
    // These numbers must match the order of ShapeKind's enumerators: Box is 0 and Wheel is 5.
    reflect::Enum<ShapeKind>(
        "ShapeKind",
        {{"Box", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3}, {"Plane", 4}, {"Wheel", 5}});
    reflect::Class<RenderShape>("RenderShape")
        .base<Behaviour>()
        .field("shape", &RenderShape::shape)
        .field("size", &RenderShape::size)
        .field("center", &RenderShape::center)
        .field("color", &RenderShape::color)
        .field("emission", &RenderShape::emission)
        .field("windows", &RenderShape::windows)
        .field("castShadows", &RenderShape::castShadows);
}

} // namespace engine
