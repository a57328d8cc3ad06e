// The rendering camera: a perspective lens (vertical field of view, near and far planes) on a
// scene object, and the conversions between world points and the screen. Screen points are in
// pixels from the bottom-left corner with y up; viewport points run 0..1 the same way; the
// z of both is the distance in front of the camera along its forward axis (negative behind it).
// The main camera is the first enabled one on an object tagged "MainCamera".
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class Engine;

struct CameraRay {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f}; // unit length
};

class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    static Camera* main();
    static Camera* main(const Engine& engine);

    // The screen of the running engine unless a size was set for this camera.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    void setPixelSize(int width, int height); // 0 × 0 returns to the engine's screen

    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 worldToViewportPoint(Vec3 world) const;
    // z is the distance in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
    CameraRay screenPointToRay(Vec2 screen) const;

    // World to camera space (+Z forward, +Y up, +X right; scale ignored).
    Mat4 worldToCameraMatrix() const;
    // Camera space to OpenGL clip space (depth -1 at the near plane, +1 at the far plane).
    Mat4 projectionMatrix() const;

    void onEnable() override;
    void onDisable() override;

private:
    struct Runtime {
        int width = 0;
        int height = 0;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
