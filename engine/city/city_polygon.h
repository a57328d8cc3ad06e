// Private to engine/city: convex polygons on the ground (x, z as a Vec2), counter-clockwise
// seen from above, and what the generator does with them: cut by half-planes, shrink, cut
// corners, find where a strip of buildings fits along an edge, and split into the right
// triangles that wedge pieces are drawn with.
#pragma once

#include "engine/math/math.h"

#include <vector>

namespace engine::citygen {

using Polygon = std::vector<Vec2>;

float cross2(Vec2 a, Vec2 b);
float signedArea(const Polygon& p);
Vec2 centroid(const Polygon& p);
bool contains(const Polygon& p, Vec2 q, float margin = 0.0f);
// The inward normal of edge i (from p[i] to p[i+1]) of a counter-clockwise polygon.
Vec2 inwardNormal(const Polygon& p, std::size_t i);
// The part of the polygon where dot(n, q) >= c.
Polygon clip(const Polygon& p, Vec2 n, float c);
// Every edge moved inward by d (the polygon stays convex; empty when nothing is left).
Polygon inset(const Polygon& p, float d);
// Every corner cut off by up to `cut` metres along both edges.
Polygon chamfer(const Polygon& p, float cut);
Polygon rectangle(Vec2 min, Vec2 max);
// A rectangle of size (along, across) centred at c, turned so that `along` runs along dir.
Polygon orientedRectangle(Vec2 c, Vec2 dir, float along, float across);

// Where along edge i a strip reaching `depth` into the polygon fits whole, keeping `margin`
// from every other edge: [t0, t1] in metres from the edge's start; t0 > t1 when nothing fits.
Vec2 stripInterval(const Polygon& p, std::size_t i, float depth, float margin = 0.0f);
// The same with a margin of its own for each edge (margins[j] for edge j).
Vec2 stripInterval(const Polygon& p, std::size_t i, float depth, const std::vector<float>& margins);

// A right triangle: the right-angled corner and its two legs.
struct RightTriangle {
    Vec2 corner, legA, legB;
};
// The polygon split into right triangles (a fan, each triangle cut along its altitude).
std::vector<RightTriangle> rightTriangles(const Polygon& p);

// The distance from q to the segment a..b.
float segmentDistance(Vec2 q, Vec2 a, Vec2 b);

} // namespace engine::citygen
