/*
 * Geometry on convex polygons, built up from a few small pieces and holding no state between
 * calls. Most of it rests on inwardNormal, which turns an edge into a half-plane: contains tests a
 * point against these half-planes, inset cuts with them through clip, and stripInterval solves
 * them for a position along an edge. The normals point inward only for counter-clockwise corners,
 * so a clockwise polygon would turn these results inside out.
 */
#include "engine/city/city_polygon.h"

#include <algorithm>
#include <cmath>

namespace engine::citygen {

float cross2(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Sums the cross products of neighbouring corners, so the sign tells the winding: a 2 by 1
// rectangle gives +2 counter-clockwise and -2 clockwise.
float signedArea(const Polygon& p) {
    float a = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i)
        a += cross2(p[i], p[(i + 1) % p.size()]);
    return 0.5f * a;
}

// This is the mean of the corners, not the centre of area, so extra corners along one side pull it
// that way. An empty polygon gives the origin.
Vec2 centroid(const Polygon& p) {
    Vec2 c(0.0f);
    for (const Vec2& v : p)
        c += v;
    return p.empty() ? c : c / static_cast<float>(p.size());
}

// Turns the edge a quarter turn to the left. An edge without length gives a zero normal, not a
// division by zero.
Vec2 inwardNormal(const Polygon& p, std::size_t i) {
    const Vec2 d = p[(i + 1) % p.size()] - p[i];
    const float len = glm::length(d);
    return len > 0.0f ? Vec2(-d.y, d.x) / len : Vec2(0.0f);
}

// A positive margin asks for that much distance inside each edge's line; a negative one also
// accepts points slightly outside.
bool contains(const Polygon& p, Vec2 q, float margin) {
    if (p.size() < 3)
        return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (glm::dot(inwardNormal(p, i), q - p[i]) < margin)
            return false;
    return true;
}

Polygon clip(const Polygon& p, Vec2 n, float c) {
    Polygon out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        const float da = glm::dot(n, a) - c, db = glm::dot(n, b) - c;
        if (da >= 0.0f)
            out.push_back(a);
        // The edge crosses the cutting line, so da and db differ in sign and da - db cannot be
        // zero. With da = 3 and db = -1 the new point lies 0.75 of the way from a to b.
        if ((da >= 0.0f) != (db >= 0.0f))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
    // Drop points that fell on top of each other.
    Polygon clean;
    for (const Vec2& v : out)
        if (clean.empty() || glm::length(v - clean.back()) > 1e-4f)
            clean.push_back(v);
    // The loop above compares only neighbours in the list, so the seam between the last and first
    // points is checked here.
    while (clean.size() > 1 && glm::length(clean.front() - clean.back()) <= 1e-4f)
        clean.pop_back();
    return clean.size() >= 3 ? clean : Polygon{};
}

Polygon inset(const Polygon& p, float d) {
    Polygon out = p;
    for (std::size_t i = 0; i < p.size() && !out.empty(); ++i) {
        // Normals and offsets come from the original polygon, since clipping changes the corners
        // and their numbering in out. A 10 m square inset by 2 becomes 6 by 6. A negative d does
        // not grow it, because clip only removes.
        const Vec2 n = inwardNormal(p, i);
        out = clip(out, n, glm::dot(n, p[i]) + d);
    }
    return out;
}

Polygon chamfer(const Polygon& p, float cut) {
    if (p.size() < 3 || cut <= 0.0f)
        return p;
    Polygon out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 prev = p[(i + p.size() - 1) % p.size()], at = p[i], next = p[(i + 1) % p.size()];
        const float toPrev = glm::length(prev - at), toNext = glm::length(next - at);
        // Each cut takes at most 0.4 of its edge, so the cuts from both ends never meet: on a 5 m
        // edge a cut of 3 becomes 2 at each end and leaves 1 m.
        const float a = std::min(cut, 0.4f * toPrev), b = std::min(cut, 0.4f * toNext);
        out.push_back(at + (prev - at) * (a / toPrev));
        out.push_back(at + (next - at) * (b / toNext));
    }
    return out;
}

Polygon rectangle(Vec2 min, Vec2 max) {
    return {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
}

Polygon orientedRectangle(Vec2 c, Vec2 dir, float along, float across) {
    const Vec2 u = glm::normalize(dir) * (0.5f * along);
    // u is half the length, and scaling its perpendicular by across / along gives half the width:
    // for 4 by 2, u is 2 long and v is 1.
    const Vec2 v = Vec2(-u.y, u.x) * (across / along);
    return {c - u - v, c + u - v, c + u + v, c - u + v};
}

Vec2 stripInterval(const Polygon& p, std::size_t i, float depth, float margin) {
    return stripInterval(p, i, depth, std::vector<float>(p.size(), margin));
}

Vec2 stripInterval(const Polygon& p, std::size_t i, float depth, const std::vector<float>& margins) {
    const Vec2 a = p[i], b = p[(i + 1) % p.size()];
    const float length = glm::length(b - a);
    if (length <= 0.0f)
        return {1.0f, 0.0f};
    const Vec2 d = (b - a) / length, n = inwardNormal(p, i);
    float t0 = 0.0f, t1 = length;
    // Each other edge j keeps dot(nj, q - pj) >= margin for q = a + t d + s n, s in {0, depth}:
    // a bound on t for each s.
    for (std::size_t j = 0; j < p.size(); ++j) {
        if (j == i)
            continue;
        const Vec2 nj = inwardNormal(p, j);
        const float k = glm::dot(nj, d);
        for (float s : {0.0f, depth}) {
            const float base = glm::dot(nj, a + n * s - p[j]) - margins[j];
            // Edge j runs parallel to edge i, so moving along t does not change the distance to
            // it: either the whole strip clears it or none does.
            if (std::abs(k) < 1e-6f) {
                if (base < 0.0f)
                    return {1.0f, 0.0f};
                continue;
            }
            // An edge the strip moves away from raises t0, one it moves towards lowers t1. On the
            // bottom edge of a 10 m square with margin 1, the left side gives t0 = 1 and the right
            // side t1 = 9.
            const float t = -base / k;
            if (k > 0.0f)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    return {t0, t1};
}

std::vector<RightTriangle> rightTriangles(const Polygon& p) {
    std::vector<RightTriangle> out;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        Vec2 v[3] = {p[0], p[i], p[i + 1]};
        if (std::abs(cross2(v[1] - v[0], v[2] - v[0])) < 1e-6f)
            continue;
        // The longest edge and the corner across from it; the altitude's foot splits it.
        int longest = 0;
        // Using the longest edge makes the altitude's foot land between its ends, so both pieces
        // are real triangles. A 3-4-5 triangle is cut 1.8 and 3.2 along its longest edge, with an
        // altitude of 2.4.
        float best = -1.0f;
        for (int e = 0; e < 3; ++e) {
            const float len = glm::length(v[(e + 1) % 3] - v[e]);
            if (len > best) {
                best = len;
                longest = e;
            }
        }
        const Vec2 a = v[longest], b = v[(longest + 1) % 3], c = v[(longest + 2) % 3];
        const Vec2 ab = b - a;
        const Vec2 foot = a + ab * (glm::dot(c - a, ab) / glm::dot(ab, ab));
        // The two halves lie on opposite sides of the altitude, so legA to legB turns one way in
        // one and the other way in the other; callers cannot rely on one winding.
        for (const Vec2& end : {a, b})
            if (glm::length(end - foot) > 1e-4f && glm::length(c - foot) > 1e-4f)
                out.push_back({foot, end - foot, c - foot});
    }
    return out;
}

float segmentDistance(Vec2 q, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Clamping keeps the nearest point within the segment, and a segment of no length is measured
    // as the point a.
    const float t = len2 > 0.0f ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(q - (a + ab * t));
}

} // namespace engine::citygen
