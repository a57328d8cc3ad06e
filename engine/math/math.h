// The engine's math vocabulary: GLM types with the game's coordinate conventions.
// +X right, +Y up, +Z forward; metres, seconds; angles in degrees at the API.
// Euler angles apply Z, then X, then Y. A positive yaw turns +Z towards +X; a positive
// pitch tilts the forward axis down. Depends on nothing else of ours.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA colour, components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    friend bool operator==(const Color&, const Color&) = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
};
Color lerp(const Color& a, const Color& b, float t);

namespace vec3 {
inline constexpr Vec3 zero{0, 0, 0};
inline constexpr Vec3 one{1, 1, 1};
inline constexpr Vec3 forward{0, 0, 1};
inline constexpr Vec3 back{0, 0, -1};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 down{0, -1, 0};
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 left{-1, 0, 0};
} // namespace vec3

inline const Quat kIdentity{1, 0, 0, 0};

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

// Floats equal within the engine's tolerance: the difference is below
// max(1e-6 × the larger magnitude, 8 × the smallest positive float).
bool approximately(float a, float b);

float clamp(float v, float lo, float hi);
int clamp(int v, int lo, int hi);
float clamp01(float v);
float lerp(float a, float b, float t);           // t clamped to 0..1
float lerpUnclamped(float a, float b, float t);
float inverseLerp(float a, float b, float v);    // clamped to 0..1
float moveTowards(float current, float target, float maxDelta);
float repeat(float t, float length);
float pingPong(float t, float length);
float deltaAngle(float current, float target);   // shortest signed difference, -180..180
float lerpAngle(float a, float b, float t);
float moveTowardsAngle(float current, float target, float maxDelta);
float smoothStep(float from, float to, float t);
// Critically damped spring towards target; velocity is kept by the caller.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = std::numeric_limits<float>::infinity());

Vec3 lerp(Vec3 a, Vec3 b, float t); // t clamped
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
Vec3 normalizeSafe(Vec3 v);          // zero for (near) zero vectors
Vec3 clampMagnitude(Vec3 v, float maxLength);
Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal);
Vec3 project(Vec3 v, Vec3 onNormal);
float angle(Vec3 from, Vec3 to);                     // unsigned, degrees, 0..180
float signedAngle(Vec3 from, Vec3 to, Vec3 axis);    // degrees, -180..180
float distance(Vec3 a, Vec3 b);
Vec3 slerp(Vec3 a, Vec3 b, float t);

// Rotations.
Quat euler(float x, float y, float z);   // degrees; applies Z, then X, then Y
Quat euler(Vec3 degrees);
Vec3 eulerAngles(const Quat& q);         // degrees, each in 0..360
Quat angleAxis(float degrees, Vec3 axis);
Quat lookRotation(Vec3 forward, Vec3 up = vec3::up); // identity for a zero forward
Quat fromToRotation(Vec3 from, Vec3 to);
Quat slerp(const Quat& a, const Quat& b, float t);   // t clamped, shortest path
Quat lerp(const Quat& a, const Quat& b, float t);    // normalised, t clamped
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float angle(const Quat& a, const Quat& b);           // degrees
Quat inverse(const Quat& q);
Quat normalize(const Quat& q);

// Signed angle in -180..180 for a value in degrees.
float wrapAngle180(float degrees);

bool isFinite(float v);
bool isFinite(Vec3 v);
bool isFinite(const Quat& q);

} // namespace engine
