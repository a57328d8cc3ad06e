/*
 * Answers ray and overlap queries by direct arithmetic on boxes, spheres, capsules and triangles,
 * keeping no state between calls. The sphere overlap tests find the point of the other shape
 * nearest the centre and compare squared distances, with touching counted as overlap. rayCapsule
 * builds on closestPointOnSegment for its inside check and on raySphere for its two ends. Callers
 * must bring the inputs into the frame each function expects, since none of them takes a world
 * pose for the shape it tests.
 */
#include "engine/physics/physics_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics_detail {
namespace {

Vec3 axisVector(int axis) {
    Vec3 v{0.0f};
    v[axis] = 1.0f;
    return v;
}

} // namespace

std::optional<LocalHit> rayBox(Vec3 o, Vec3 d, float maxT, Vec3 half) {
    // Strict comparisons: an origin exactly on a face is not inside and goes on to the slab test.
    if (std::abs(o.x) < half.x && std::abs(o.y) < half.y && std::abs(o.z) < half.z)
        return std::nullopt;
    float tEnter = -std::numeric_limits<float>::infinity();
    // Starting the exit at maxT lets the final tEnter > tExit test also reject boxes beyond the
    // ray's reach.
    float tExit = maxT;
    int hitAxis = -1;
    float hitSign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: the ray never crosses them, so it either stays between
        // them for its whole length or misses. Skipping the axis also avoids dividing by zero.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -half[i] || o[i] > half[i])
                return std::nullopt;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-half[i] - o[i]) * inv;
        float t1 = (half[i] - o[i]) * inv;
        // Moving up the axis enters through the lower face, whose outward normal is -axis.
        float sign = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        // The box is entered only once the last slab is entered, so the latest entry supplies both
        // distance and normal. With o.x = -5, d.x = 1 and half.x = 1, t0 = 4, t1 = 6 and the
        // normal is -x.
        if (t0 > tEnter) {
            tEnter = t0;
            hitAxis = i;
            hitSign = sign;
        }
        tExit = std::min(tExit, t1);
    }
    if (hitAxis < 0 || tEnter > tExit || tExit < 0.0f)
        return std::nullopt;
    LocalHit hit;
    hit.t = std::max(tEnter, 0.0f);
    hit.normal[hitAxis] = hitSign;
    return hit;
}

std::optional<LocalHit> raySphere(Vec3 o, Vec3 d, float maxT, float radius) {
    // Solves t² + 2bt + c = 0, which has no leading factor because d is unit length. For o = (0,
    // 0, -5), d = +z and radius 1: c = 24, b = -5, disc = 1, so t = 4.
    const float c = glm::dot(o, o) - radius * radius;
    if (c < 0.0f)
        return std::nullopt; // starts inside
    const float b = glm::dot(o, d);
    if (b > 0.0f)
        return std::nullopt; // moving away
    const float disc = b * b - c;
    if (disc < 0.0f)
        return std::nullopt;
    // The smaller root is the entry. With c >= 0 and b <= 0 it cannot be truly negative, so the
    // max only absorbs rounding.
    const float t = std::max(0.0f, -b - std::sqrt(disc));
    if (t > maxT)
        return std::nullopt;
    LocalHit hit;
    hit.t = t;
    hit.normal = normalizeSafe(o + d * t);
    return hit;
}

std::optional<LocalHit> rayCapsule(Vec3 o, Vec3 d, float maxT, float radius, float halfSegment, int axis) {
    const Vec3 a = axisVector(axis) * -halfSegment;
    const Vec3 b = axisVector(axis) * halfSegment;
    if (glm::length(o - closestPointOnSegment(o, a, b)) < radius)
        return std::nullopt;

    std::optional<LocalHit> best;
    auto consider = [&](const std::optional<LocalHit>& h) {
        if (h && (!best || h->t < best->t))
            best = h;
    };
    // The cylinder part: solve in the plane across the axis.
    if (halfSegment > 0.0f) {
        Vec3 op = o, dp = d;
        op[axis] = 0.0f;
        dp[axis] = 0.0f;
        // The ray's part across the axis is shorter than unit length, so the quadratic keeps its
        // leading factor here. When it is nearly zero the ray runs along the axis and only the
        // ends can be hit first.
        const float qa = glm::dot(dp, dp);
        if (qa > 1e-12f) {
            const float qb = glm::dot(op, dp);
            const float qc = glm::dot(op, op) - radius * radius;
            const float disc = qb * qb - qa * qc;
            if (disc >= 0.0f) {
                const float t = (-qb - std::sqrt(disc)) / qa;
                if (t >= 0.0f && t <= maxT) {
                    const Vec3 p = o + d * t;
                    // The quadratic describes an endless cylinder; hits beyond the segment's ends
                    // are dropped and left to the end spheres.
                    if (std::abs(p[axis]) <= halfSegment) {
                        Vec3 n = p;
                        n[axis] = 0.0f;
                        consider(LocalHit{t, normalizeSafe(n)});
                    }
                }
            }
        }
    }
    // The capsule is the union of the finite cylinder and the two end spheres, and the ray
    // starts outside all three, so the nearest of their first hits is the capsule's.
    for (const Vec3& end : {a, b}) {
        // Moving the origin by -end centres the sphere without turning the ray, so the distance
        // and normal need no conversion back.
        auto h = raySphere(o - end, d, maxT, radius);
        consider(h);
    }
    return best;
}

std::optional<LocalHit> rayTriangle(Vec3 o, Vec3 d, float maxT, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    // A determinant near zero means the ray is parallel to the triangle's plane or the triangle
    // has almost no area. The limit is absolute, so it depends on the triangle's size.
    if (std::abs(det) < 1e-12f)
        return std::nullopt;
    const float inv = 1.0f / det;
    const Vec3 s = o - a;
    // u and v are the hit point's weights for b and c, and a gets 1 - u - v. Points on an edge
    // count as hits.
    const float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return std::nullopt;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return std::nullopt;
    const float t = glm::dot(e2, q) * inv;
    if (t < 0.0f || t > maxT)
        return std::nullopt;
    Vec3 n = normalizeSafe(glm::cross(e1, e2));
    if (glm::dot(n, d) > 0.0f)
        n = -n;
    return LocalHit{t, n};
}

bool sphereOverlapsBox(Vec3 c, float r, Vec3 half) {
    // A centre inside the box clamps to itself, giving distance zero and so an overlap.
    const Vec3 q = glm::clamp(c, -half, half);
    const Vec3 delta = c - q;
    return glm::dot(delta, delta) <= r * r;
}

bool sphereOverlapsCapsule(Vec3 c, float r, float capsuleRadius, float halfSegment, int axis) {
    const Vec3 a = axisVector(axis) * -halfSegment;
    const Vec3 b = axisVector(axis) * halfSegment;
    const Vec3 delta = c - closestPointOnSegment(c, a, b);
    const float reach = r + capsuleRadius;
    return glm::dot(delta, delta) <= reach * reach;
}

bool sphereOverlapsTriangle(Vec3 c, float r, Vec3 a, Vec3 b, Vec3 tc) {
    const Vec3 delta = c - closestPointOnTriangle(c, a, b, tc);
    return glm::dot(delta, delta) <= r * r;
}

bool capsuleOverlapsBox(Vec3 a, Vec3 b, float r, Vec3 half) {
    // The squared distance from the segment's points to the box is convex along the segment,
    // so a golden-section search finds its least value; 40 steps narrow the segment to a few
    // billionths of its length, far below the tolerance of a contact.
    const float r2 = r * r;
    auto dist2 = [&](float t) {
        const Vec3 p = a + (b - a) * t;
        const Vec3 d = p - glm::clamp(p, -half, half);
        return glm::dot(d, d);
    };
    // The search samples only interior points, so the ends are tested here first.
    if (dist2(0.0f) <= r2 || dist2(1.0f) <= r2)
        return true;
    constexpr float kInvPhi = 0.6180339887f;
    float lo = 0.0f, hi = 1.0f;
    // Throughout the loop x1 < x2, and f1 and f2 hold their distances. The golden ratio lets one
    // sample be reused each step: from [0, 1] with samples 0.382 and 0.618, dropping the right
    // part leaves [0, 0.618], where 0.382 is already the new x2 and only 0.236 must be evaluated.
    float x1 = hi - kInvPhi * (hi - lo), x2 = lo + kInvPhi * (hi - lo);
    float f1 = dist2(x1), f2 = dist2(x2);
    for (int i = 0; i < 40; ++i) {
        if (f1 <= r2 || f2 <= r2)
            return true;
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kInvPhi * (hi - lo);
            f1 = dist2(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kInvPhi * (hi - lo);
            f2 = dist2(x2);
        }
    }
    return std::min(f1, f2) <= r2;
}

bool boxOverlapsBox(Vec3 halfA, Vec3 halfB, Vec3 centreB, const Quat& rotationB) {
    // Separating axis test: three face axes of each box and their nine cross products.
    const glm::mat3 R = glm::mat3_cast(rotationB); // columns: B's axes in A's frame
    glm::mat3 absR;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            absR[j][i] = std::abs(R[j][i]) + 1e-6f;
    const Vec3 t = centreB;
    // A's axes.
    for (int i = 0; i < 3; ++i) {
        // Half the width of B's shadow on A's axis i. A unit half-extent B turned 45 degrees about
        // z reaches 1.414 along x, so with halfA.x = 1 this axis separates them only past 2.414.
        const float rb = halfB.x * absR[0][i] + halfB.y * absR[1][i] + halfB.z * absR[2][i];
        if (std::abs(t[i]) > halfA[i] + rb)
            return false;
    }
    // B's axes.
    for (int j = 0; j < 3; ++j) {
        const float ra = halfA.x * absR[j][0] + halfA.y * absR[j][1] + halfA.z * absR[j][2];
        const float proj = std::abs(glm::dot(t, R[j]));
        if (proj > ra + halfB[j])
            return false;
    }
    // Cross products A_i × B_j.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis has no component along A_i or B_j, so only the other two extents of each
            // box count. It is not normalised, which is harmless because proj, ra and rb all scale
            // with its length.
            const float ra = halfA[i1] * absR[j][i2] + halfA[i2] * absR[j][i1];
            const float rb = halfB[j1] * absR[j2][i] + halfB[j2] * absR[j1][i];
            const float proj = std::abs(t[i2] * R[j][i1] - t[i1] * R[j][i2]);
            if (proj > ra + rb)
                return false;
        }
    }
    return true;
}

Vec3 closestPointOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A segment of zero length is a point; returning it avoids dividing by zero.
    if (len2 <= 0.0f)
        return a;
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

Vec3 closestPointOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    // Region tests on the triangle's Voronoi regions.
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    // Corners and edges are ruled out one by one, so the code at the end may assume that p
    // projects inside the face.
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // va, vb and vc are proportional to the weights of a, b and c; dividing by their sum makes
    // them add up to 1.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

std::optional<float> rayAabbEntry(Vec3 o, Vec3 invD, float maxT, Vec3 lo, Vec3 hi) {
    // Starting at 0 makes an origin inside the box return 0 and rejects boxes wholly behind the
    // ray.
    float tMin = 0.0f, tMax = maxT;
    for (int i = 0; i < 3; ++i) {
        // A zero direction component has an infinite reciprocal, and multiplying it by a zero
        // offset would give NaN, so this axis is settled by position alone.
        if (std::isinf(invD[i])) {
            if (o[i] < lo[i] || o[i] > hi[i])
                return std::nullopt;
            continue;
        }
        float t0 = (lo[i] - o[i]) * invD[i];
        float t1 = (hi[i] - o[i]) * invD[i];
        if (t0 > t1)
            std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax)
            return std::nullopt;
    }
    return tMin;
}

} // namespace engine::physics_detail
