// Exact ray and overlap tests for the primitive shapes, in a shape's local frame (centre at
// the origin, capsule along one axis). The queries use them instead of the backend's
// general convex casts: they are faster and give exact points and normals.
// Private to engine/physics.
#pragma once

#include "engine/math/math.h"

#include <optional>

namespace engine::physics_detail {

struct LocalHit {
    float t = 0.0f; // distance along the (unit) ray direction
    Vec3 normal{0.0f};
};

// Rays start at o and run along the unit direction d up to maxT. A ray that starts inside
// a solid shape does not hit it.
std::optional<LocalHit> rayBox(Vec3 o, Vec3 d, float maxT, Vec3 half);
std::optional<LocalHit> raySphere(Vec3 o, Vec3 d, float maxT, float radius);
// Capsule: segment from -halfSegment to +halfSegment along `axis` (0, 1, 2), then radius.
std::optional<LocalHit> rayCapsule(Vec3 o, Vec3 d, float maxT, float radius, float halfSegment, int axis);
// Two-sided triangle; the normal faces the ray's origin.
std::optional<LocalHit> rayTriangle(Vec3 o, Vec3 d, float maxT, Vec3 a, Vec3 b, Vec3 c);

// Sphere (centre c in the other shape's frame, radius r) against a primitive.
bool sphereOverlapsBox(Vec3 c, float r, Vec3 half);
bool sphereOverlapsCapsule(Vec3 c, float r, float capsuleRadius, float halfSegment, int axis);
bool sphereOverlapsTriangle(Vec3 c, float r, Vec3 a, Vec3 b, Vec3 tc);

// A capsule (segment a-b in the box's frame, radius r) against a box.
bool capsuleOverlapsBox(Vec3 a, Vec3 b, float r, Vec3 half);

// Two oriented boxes, the second given in the first's frame.
bool boxOverlapsBox(Vec3 halfA, Vec3 halfB, Vec3 centreB, const Quat& rotationB);

Vec3 closestPointOnSegment(Vec3 p, Vec3 a, Vec3 b);
Vec3 closestPointOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c);

// Entry distance of a ray into an axis-aligned box (0 when it starts inside), or none.
std::optional<float> rayAabbEntry(Vec3 o, Vec3 invD, float maxT, Vec3 lo, Vec3 hi);

} // namespace engine::physics_detail
