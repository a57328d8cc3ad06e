// The city seen from above for a minimap: filled outlines (land, roads, pavements, parks,
// yards, buildings, water) in drawing order, and the named landmarks as points. Coordinates
// are x and z in metres; a picture of any size can be painted from it.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class MapFeature { Land, Road, Pavement, Plaza, Park, Yard, Building, Water };

struct MapShape {
    MapFeature feature = MapFeature::Land;
    std::vector<Vec2> outline; // a convex polygon, counter-clockwise seen from above
};

struct MapLabel {
    std::string name;
    Vec2 at{0.0f};
};

struct CityMap {
    Vec2 min{0.0f}, max{0.0f}; // what the map covers
    std::vector<MapShape> shapes; // in drawing order: later ones cover earlier ones
    std::vector<MapLabel> labels;

    // The colour each feature is painted in.
    static Color colorOf(MapFeature feature);
    // Paints the map into width × height RGBA pixels (north up, top row first), scaled to fit
    // the covered area; empty for a size below 1.
    std::vector<std::uint8_t> paint(int width, int height) const;
};

} // namespace engine
