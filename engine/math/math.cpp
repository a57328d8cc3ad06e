/*
 * Scalar, colour, vector and rotation helpers on top of glm. Angles go in and come out in degrees,
 * and the axes are x right, y up, z forward. Interpolation limits t to 0..1 except in
 * lerpUnclamped. Nothing is stored between calls: smoothDamp keeps its velocity in the caller's
 * variable. Functions that need a direction first check for vectors too short to have one.
 */
#include "engine/math/math.h"

#include <algorithm>

namespace engine {

Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The tolerance grows with the larger value: near 1000 it is 0.001, so 1000 and 1000.0005 match,
// while 0 and 1e-7 do not. The tiny lower bound lets 0 equal 0 under the strict comparison.
bool approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works for a falling range: from 10 to 0, the value 2.5 gives 0.75. Equal ends give 0
// instead of a division by zero.
float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// floor makes negative input wrap upwards: -30 with length 360 gives 330. The clamp catches
// rounding at the ends. length must be above zero.
float repeat(float t, float length) { return clamp(t - std::floor(t / length) * length, 0.0f, length); }

// Folds the second half of a double-length cycle back: with length 4, t = 5 gives 4 - 1 = 3.
float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// The shortest signed turn, above -180 and up to 180: from 350 to 10 is 20, from 10 to 350 is -20.
float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

// Steps along the shortest turn without wrapping the result: from 350 towards 10 by 15 gives 365.
// Within reach, it returns target exactly as passed.
float moveTowardsAngle(float current, float target, float maxDelta) {
    const float d = deltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta)
        return target;
    return moveTowards(current, current + d, maxDelta);
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// Moves like a critically damped spring, in a form that stays stable for large time steps. The
// caller must pass the same velocity variable on every call, as it carries the motion from one
// step to the next.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) without calling it: x = 1 gives 1 / 2.715, about 0.368.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float original = target;
    // Limits speed by shortening the distance the spring sees: a maxSpeed of 10 with a smoothTime
    // of 0.5 allows 5 units. target is moved to match, so the true one is kept in original.
    const float maxChange = maxSpeed * smoothTime;
    change = clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step passed the real target from either side; the value then stops there with
    // no velocity left. The deltaTime test avoids 0 / 0.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = deltaTime > 0 ? (out - original) / deltaTime : 0.0f;
    }
    return out;
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    const Vec3 original = target;
    // Clamps the length, not each component, so the direction of travel is kept.
    change = clampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    const Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    Vec3 out = target + (change + temp) * e;
    // A positive dot product means that out lies beyond the target as seen from current.
    if (glm::dot(original - current, out - original) > 0.0f) {
        out = original;
        velocity = deltaTime > 0 ? (out - original) / deltaTime : Vec3(0);
    }
    return out;
}

Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDistance || len == 0.0f)
        return target;
    return current + d / len * maxDistance;
}

// Returns exactly zero for vectors of length 1e-5 or less, which angleAxis, lookRotation and
// fromToRotation test for.
Vec3 normalizeSafe(Vec3 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0);
}

Vec3 clampMagnitude(Vec3 v, float maxLength) {
    const float len = glm::length(v);
    return len > maxLength && len > 0.0f ? v / len * maxLength : v;
}

// Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) on (2, 0, 0)
// gives (3, 0, 0). A near-zero normal gives zero, so projectOnPlane then returns v unchanged.
Vec3 project(Vec3 v, Vec3 onNormal) {
    const float sq = glm::dot(onNormal, onNormal);
    return sq < std::numeric_limits<float>::epsilon() ? Vec3(0) : onNormal * (glm::dot(v, onNormal) / sq);
}

Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) { return v - project(v, planeNormal); }

float angle(Vec3 from, Vec3 to) {
    const float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f)
        return 0.0f;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    const float c = clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
}

// Positive when the cross product points to the same side as axis: from forward to right about up
// is +90. A perpendicular axis counts as positive.
float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    const float unsignedAngle = angle(from, to);
    const Vec3 c = glm::cross(from, to);
    const float sign = glm::dot(axis, c) < 0.0f ? -1.0f : 1.0f;
    return unsignedAngle * sign;
}

float distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

// Turns the direction and blends the length separately: halfway from (2, 0, 0) to (0, 4, 0) is 45
// degrees round with length 3.
Vec3 slerp(Vec3 a, Vec3 b, float t) {
    t = clamp01(t);
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f)
        return lerp(a, b, t);
    const Vec3 na = a / la, nb = b / lb;
    const Quat q = fromToRotation(na, nb);
    const Quat part = glm::slerp(kIdentity, q, t);
    return part * na * (la + (lb - la) * t);
}

// Read right to left: roll about z first, then pitch about x, then yaw about y. eulerAngles relies
// on this order.
Quat euler(float x, float y, float z) {
    const Quat qx = glm::angleAxis(x * kDeg2Rad, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(y * kDeg2Rad, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(z * kDeg2Rad, Vec3(0, 0, 1));
    return qy * qx * qz;
}

Quat euler(Vec3 d) { return euler(d.x, d.y, d.z); }

static float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f)
        r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which must become 0.
    if (r >= 360.0f)
        r -= 360.0f;
    return r;
}

Vec3 eulerAngles(const Quat& qIn) {
    // Decompose q = Ry * Rx * Rz from its rotation matrix.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; column 2 is the rotated forward, column 1 the rotated up, column 0 the rotated right.
    const float sx = clamp(-m[2][1], -1.0f, 1.0f); // -forward.y = sin(pitch)
    float x, y, z;
    x = std::asin(sx);
    // Within about 0.8 degrees of straight up or down, yaw and roll turn about the same axis and
    // these atan2 arguments shrink towards zero.
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put all of the roll into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat angleAxis(float degrees, Vec3 axis) {
    const Vec3 n = normalizeSafe(axis);
    if (n == Vec3(0))
        return kIdentity;
    return glm::angleAxis(degrees * kDeg2Rad, n);
}

// Builds right, up and forward axes and converts them to a rotation. up is only a hint: the real
// up axis is recomputed perpendicular to forward.
Quat lookRotation(Vec3 forward, Vec3 up) {
    const Vec3 f = normalizeSafe(forward);
    if (f == Vec3(0))
        return kIdentity;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any perpendicular right axis.
        r = glm::cross(std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(Vec3 from, Vec3 to) {
    const Vec3 a = normalizeSafe(from), b = normalizeSafe(to);
    if (a == Vec3(0) || b == Vec3(0))
        return kIdentity;
    const float d = glm::dot(a, b);
    if (d > 0.999999f)
        return kIdentity;
    // Opposite vectors leave no axis in their cross product, so a half turn about some
    // perpendicular is used; the second try covers vectors along x.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
        if (glm::length(axis) < 1e-6f)
            axis = glm::cross(Vec3(0, 1, 0), a);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const Vec3 c = glm::cross(a, b);
    // Normalising (1 + cos, cross) gives the half-angle quaternion without trigonometry: at 90
    // degrees w is 1 / sqrt(2), the cosine of 45.
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    Quat bb = b;
    // q and -q are the same rotation; flipping one sign makes the blend take the shorter way
    // round.
    if (glm::dot(a, b) < 0.0f)
        bb = -b;
    return glm::normalize(glm::slerp(a, bb, clamp01(t)));
}

Quat lerp(const Quat& a, const Quat& b, float t) {
    Quat bb = b;
    if (glm::dot(a, b) < 0.0f)
        bb = -b;
    t = clamp01(t);
    return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                               a.z + (bb.z - a.z) * t));
}

float angle(const Quat& a, const Quat& b) {
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Differences below about 0.16 degrees count as 0, since the dot product is then too close to
    // 1 for acos to be accurate. fabs makes q and -q equal.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

// A 90-degree gap with maxDegrees 30 gives t = 1/3. The zero test avoids a division by zero and
// ends the approach exactly on to.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float a = angle(from, to);
    if (a == 0.0f)
        return to;
    return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

Quat inverse(const Quat& q) { return glm::inverse(q); }
Quat normalize(const Quat& q) { return glm::normalize(q); }

// The result lies above -180 and up to 180: 270 becomes -90, and -180 becomes 180.
float wrapAngle180(float degrees) {
    float r = wrap360(degrees);
    return r > 180.0f ? r - 360.0f : r;
}

bool isFinite(float v) { return std::isfinite(v); }
bool isFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool isFinite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

} // namespace engine
