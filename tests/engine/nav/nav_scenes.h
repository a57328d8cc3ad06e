// Small walkable layouts shared by the navigation tests.
#pragma once

#include "engine/nav/nav_geometry.h"

namespace engine::testing {

// A 30 m × 30 m floor centred on the origin with a wall along z = 0 from x = -15 to x = 9,
// 2 m high and 0.5 m thick: the way from z < 0 to z > 0 leads round the wall's end at x = 9.
inline NavGeometry floorWithWall() {
    NavGeometry g;
    g.addQuad({-15, 0, -15}, {15, 0, 15}, 0);
    g.addBox({-3, 1, 0}, {24, 2, 0.5f}, kNavObstacle);
    return g;
}

// The same floor, with the wall at z = 0 running the whole width: two halves no agent can
// walk between.
inline NavGeometry floorCutInTwo() {
    NavGeometry g;
    g.addQuad({-15, 0, -15}, {15, 0, 15}, 0);
    g.addBox({0, 1, 0}, {32, 2, 0.5f}, kNavObstacle);
    return g;
}

} // namespace engine::testing
