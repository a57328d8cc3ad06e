/*
 * Turns the map's outlines into an RGBA picture by filling them row by row on the CPU. paint works
 * out one scale per axis, then takes the shapes in list order, gets a flat colour from colorOf and
 * overwrites the pixels each outline covers. Nothing is blended, so the order of the shapes alone
 * decides what stays visible. Pixels that no shape reaches keep zero in all four channels, alpha
 * included.
 */
#include "engine/city/city_map.h"

#include <algorithm>
#include <cmath>

namespace engine {

Color CityMap::colorOf(MapFeature feature) {
    switch (feature) {
    case MapFeature::Land:
        return {0.36f, 0.45f, 0.30f};
    case MapFeature::Road:
        return {0.22f, 0.23f, 0.25f};
    case MapFeature::Pavement:
        return {0.62f, 0.61f, 0.58f};
    case MapFeature::Plaza:
        return {0.78f, 0.72f, 0.60f};
    case MapFeature::Park:
        return {0.30f, 0.55f, 0.26f};
    case MapFeature::Yard:
        return {0.50f, 0.47f, 0.42f};
    case MapFeature::Building:
        return {0.40f, 0.36f, 0.40f};
    case MapFeature::Water:
        return {0.18f, 0.36f, 0.55f};
    }
    return {};
}

std::vector<std::uint8_t> CityMap::paint(int width, int height) const {
    // Writing the bounds test as a negation also turns away NaN bounds, and it keeps the divisions
    // below from dividing by zero.
    if (width < 1 || height < 1 || !(max.x > min.x) || !(max.y > min.y))
        return {};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // The axes scale separately: 400 m across 200 pixels gives 0.5 pixels per metre, and a picture
    // of other proportions than the map is stretched.
    const float sx = static_cast<float>(width) / (max.x - min.x);
    const float sz = static_cast<float>(height) / (max.y - min.y);
    for (const MapShape& shape : shapes) {
        if (shape.outline.size() < 3)
            continue;
        const Color c = colorOf(shape.feature);
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(c.r * 255.0f), static_cast<std::uint8_t>(c.g * 255.0f),
                                    static_cast<std::uint8_t>(c.b * 255.0f), 255};
        float lo = shape.outline[0].y, hi = lo;
        for (const Vec2& p : shape.outline) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        // Rows from the top (north) down; each row is filled between the outline's crossings.
        const int rowFirst = std::max(0, static_cast<int>(std::floor((max.y - hi) * sz)));
        const int rowLast = std::min(height - 1, static_cast<int>(std::ceil((max.y - lo) * sz)));
        for (int row = rowFirst; row <= rowLast; ++row) {
            const float z = max.y - (static_cast<float>(row) + 0.5f) / sz;
            // One span per row is enough because a convex outline crosses a row at most twice; a
            // notch in a concave one would be filled in.
            float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
            for (std::size_t i = 0; i < shape.outline.size(); ++i) {
                const Vec2 a = shape.outline[i], b = shape.outline[(i + 1) % shape.outline.size()];
                // Counting only one end of each edge keeps a shared corner from being counted
                // twice, and level edges never match, so b.y - a.y is not zero.
                if ((a.y <= z && b.y > z) || (b.y <= z && a.y > z)) {
                    const float x = a.x + (z - a.y) / (b.y - a.y) * (b.x - a.x);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            if (left > right)
                continue;
            const int c0 = std::max(0, static_cast<int>(std::round((left - min.x) * sx)));
            // The right end is exclusive: crossings at pixels 10 and 14 fill columns 10 to 13, so
            // a neighbour starting at 14 does not overlap.
            const int c1 = std::min(width - 1, static_cast<int>(std::round((right - min.x) * sx)) - 1);
            for (int col = c0; col <= c1; ++col)
                std::copy(px, px + 4, &rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                              static_cast<std::size_t>(col)) * 4]);
        }
    }
    return rgba;
}

} // namespace engine
