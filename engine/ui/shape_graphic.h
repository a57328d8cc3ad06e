// A drawn element made of flat-coloured triangles that it builds itself each frame (the map
// view is one). The renderer puts them in the interface's one batch of atlas quads, in the
// element's place of the draw order, so such an element costs no draw call of its own.
#pragma once

#include "engine/ui/graphic.h"

#include <vector>

namespace engine {

// A triangle in screen pixels (origin bottom-left, +Y up).
struct UiTriangle {
    Vec2 a{0.0f}, b{0.0f}, c{0.0f};
    Color color;
};

class ShapeGraphic : public Graphic {
public:
    // Appends the element's triangles back to front, their alpha already multiplied by the
    // element's effective alpha. Nothing when it is faded out or has no size.
    virtual void buildTriangles(std::vector<UiTriangle>& out) const = 0;
};

} // namespace engine
