/*
 * Converts between world, viewport and pixel coordinates for a perspective lens and builds the
 * matching view and projection matrices. The pixel conversions only scale by the pixel size; the
 * lens arithmetic sits in the two viewport methods, which undo each other. Pose and lens settings
 * are read again on each call, so nothing here has to be refreshed after a change. Enabling and
 * disabling adds the camera to and removes it from the engine's CameraSystem, which is also asked
 * for the main camera.
 */
#include "engine/camera/camera.h"

#include "engine/camera/camera_system.h"
#include "engine/core/engine.h"
#include "engine/reflect/reflect.h"

#include <cmath>

namespace engine {

namespace {

// Keeps the perspective divide finite for points on the camera plane.
float safeDepth(float z) {
    // The sign survives the clamp, so a point just behind the plane stays behind it: -1e-9 becomes
    // -1e-6, while exactly 0 becomes +1e-6.
    constexpr float kMin = 1e-6f;
    if (std::fabs(z) >= kMin)
        return z;
    return z < 0.0f ? -kMin : kMin;
}

} // namespace

Camera* Camera::main() {
    if (!Engine::hasCurrent())
        return nullptr;
    return main(Engine::current());
}

Camera* Camera::main(const Engine& engine) {
    auto* system = engine.findSubsystem<CameraSystem>();
    return system ? system->mainCamera() : nullptr;
}

int Camera::pixelWidth() const {
    if (rt_.width > 0)
        return rt_.width;
    // The 1 for a detached camera, here and in pixelHeight(), gives an aspect of 1 and a nonzero
    // divisor in screenToWorldPoint().
    return attached() ? gameObject().engine().screenWidth() : 1;
}

int Camera::pixelHeight() const {
    if (rt_.height > 0)
        return rt_.height;
    return attached() ? gameObject().engine().screenHeight() : 1;
}

float Camera::aspect() const {
    const int h = pixelHeight();
    // The engine's screen height is passed on unchecked, so a zero is caught here before the
    // division.
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

void Camera::setPixelSize(int width, int height) {
    // Both sizes count or neither does: 800 × 0 stores 0 × 0, so a custom width is not paired with
    // the engine's height.
    const bool valid = width > 0 && height > 0;
    rt_.width = valid ? width : 0;
    rt_.height = valid ? height : 0;
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    const Transform& t = transform();
    const Vec3 local = inverse(t.rotation()) * (world - t.position());
    const float z = safeDepth(local.z);
    // At 180 degrees the half angle would be 90, where the tangent has no finite value; at 0 the
    // divisor below would vanish.
    const float tanHalf = std::tan(clamp(fieldOfView, 1e-3f, 179.0f) * 0.5f * kDeg2Rad);
    const float ndcX = local.x / (z * tanHalf * aspect());
    const float ndcY = local.y / (z * tanHalf);
    // With a 90 degree view and aspect 1, local (1, 0, 2) gives ndcX 0.5 and viewport x 0.75. The
    // unclamped depth is returned, so its sign still tells front from back; behind the camera x
    // and y come out mirrored.
    return {(ndcX + 1.0f) * 0.5f, (ndcY + 1.0f) * 0.5f, local.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Vec3 v = worldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 viewport) const {
    const float tanHalf = std::tan(clamp(fieldOfView, 1e-3f, 179.0f) * 0.5f * kDeg2Rad);
    const float ndcX = viewport.x * 2.0f - 1.0f;
    const float ndcY = viewport.y * 2.0f - 1.0f;
    // The offset grows with depth, so at depth 0 every viewport point lands on the camera's
    // position.
    const Vec3 local{ndcX * viewport.z * tanHalf * aspect(), ndcY * viewport.z * tanHalf, viewport.z};
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    return viewportToWorldPoint({screen.x / static_cast<float>(pixelWidth()),
                                 screen.y / static_cast<float>(pixelHeight()), screen.z});
}

CameraRay Camera::screenPointToRay(Vec2 screen) const {
    const Vec3 origin = transform().position();
    // Any positive depth would give the same direction, because the ray starts at the camera
    // itself.
    const Vec3 far = screenToWorldPoint({screen.x, screen.y, 1.0f});
    CameraRay ray;
    ray.origin = origin;
    const Vec3 d = normalizeSafe(far - origin);
    ray.direction = glm::length(d) > 0.0f ? d : transform().forward();
    return ray;
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    const Quat inv = inverse(t.rotation());
    Mat4 m = glm::mat4_cast(inv);
    // Undoing "rotate, then translate" means the translation must itself be turned by the inverse
    // rotation.
    const Vec3 p = inv * -t.position();
    m[3] = Vec4(p, 1.0f);
    return m;
}

Mat4 Camera::projectionMatrix() const {
    // With a near plane of 0, m[3][2] would be 0 and all points would get the same depth; far must
    // exceed near because the depth row divides by their difference.
    const float n = std::fmax(nearClipPlane, 1e-4f);
    const float f = std::fmax(farClipPlane, n + 1e-3f);
    const float cot = 1.0f / std::tan(clamp(fieldOfView, 1e-3f, 179.0f) * 0.5f * kDeg2Rad);
    // Camera space looks along +Z, so w is +z and the depth row maps near..far to -1..+1.
    Mat4 m(0.0f);
    m[0][0] = cot / aspect();
    m[1][1] = cot;
    // For near 1 and far 3 this is 2 and m[3][2] is -3: z = 1 gives (2 - 3) / 1 = -1, z = 3 gives
    // (6 - 3) / 3 = 1.
    m[2][2] = (f + n) / (f - n);
    m[2][3] = 1.0f;
    m[3][2] = -2.0f * f * n / (f - n);
    return m;
}

void Camera::onEnable() {
    gameObject().engine().subsystem<CameraSystem>().add(*this);
}

void Camera::onDisable() {
    // Unlike onEnable(), this accepts an engine that has no camera system.
    if (auto* s = gameObject().engine().findSubsystem<CameraSystem>())
        s->remove(*this);
}

KARVOSSA_REFLECT(Camera) {
    reflect::Class<Camera>("Camera")
        .base<Behaviour>()
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor)
        .property("aspect", &Camera::aspect);
}

} // namespace engine
