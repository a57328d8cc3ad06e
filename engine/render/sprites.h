// The interface's sprites. The art is procedural, so sprites are shapes drawn into the atlas
// at start-up: a plain white block, rounded panels and frames (drawn nine-sliced, so corners
// keep their radius at any size), discs and rings. An Image names one by its sprite field;
// an empty name is a plain rectangle.
#pragma once

#include "engine/math/math.h"
#include "engine/render/atlas.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct Sprite {
    AtlasRect rect;
    Vec4 border{0.0f}; // left, bottom, right, top, in atlas texels; all 0: stretched whole
    bool sliced() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

class SpriteLibrary {
public:
    // Draws the built-in sprites into the atlas (again after it was cleared).
    bool build(Atlas& atlas);
    // The plain white block that untextured quads sample.
    const Sprite& white() const { return white_; }
    // Null for an unknown name; the name "" is the white block.
    const Sprite* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    Sprite white_;
    std::unordered_map<std::string, Sprite> sprites_;
};

} // namespace engine
