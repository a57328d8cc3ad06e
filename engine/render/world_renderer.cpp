#include "engine/render/world_renderer.h"

#include "engine/camera/camera.h"
#include "engine/core/game_object.h"
#include "engine/render/render_shape.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

constexpr int kSides = 16;
constexpr int kStacks = 10;
constexpr float kPi = 3.14159265358979f;

using Triangles = std::vector<Vec3>; // three corners per triangle

void quad(Triangles& t, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    t.insert(t.end(), {a, b, c, a, c, d});
}

const Triangles& unitBox() {
    static const Triangles tris = [] {
        Triangles t;
        const float h = 0.5f;
        const Vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                           {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
        quad(t, p[0], p[1], p[2], p[3]);
        quad(t, p[5], p[4], p[7], p[6]);
        quad(t, p[4], p[0], p[3], p[7]);
        quad(t, p[1], p[5], p[6], p[2]);
        quad(t, p[3], p[2], p[6], p[7]);
        quad(t, p[4], p[5], p[1], p[0]);
        return t;
    }();
    return tris;
}

Vec3 onSphere(float radius, int stack, int side, float yOffset) {
    const float phi = kPi * static_cast<float>(stack) / kStacks - kPi * 0.5f;
    const float theta = 2.0f * kPi * static_cast<float>(side) / kSides;
    return {radius * std::cos(phi) * std::cos(theta), radius * std::sin(phi) + yOffset,
            radius * std::cos(phi) * std::sin(theta)};
}

// A sphere cut at its equator and moved apart by body: a capsule, or a sphere for body 0.
Triangles roundShape(float radius, float body) {
    Triangles t;
    for (int st = 0; st < kStacks; ++st) {
        const float yOff = st < kStacks / 2 ? -body * 0.5f : body * 0.5f;
        for (int s = 0; s < kSides; ++s)
            quad(t, onSphere(radius, st, s, yOff), onSphere(radius, st, s + 1, yOff),
                 onSphere(radius, st + 1, s + 1, yOff), onSphere(radius, st + 1, s, yOff));
    }
    if (body > 0.0f)
        for (int s = 0; s < kSides; ++s)
            quad(t, onSphere(radius, kStacks / 2, s, -body * 0.5f),
                 onSphere(radius, kStacks / 2, s + 1, -body * 0.5f),
                 onSphere(radius, kStacks / 2, s + 1, body * 0.5f),
                 onSphere(radius, kStacks / 2, s, body * 0.5f));
    return t;
}

const Triangles& unitSphere() {
    static const Triangles tris = roundShape(0.5f, 0.0f);
    return tris;
}

const Triangles& unitCylinder() {
    static const Triangles tris = [] {
        Triangles t;
        for (int s = 0; s < kSides; ++s) {
            const float a0 = 2.0f * kPi * static_cast<float>(s) / kSides;
            const float a1 = 2.0f * kPi * static_cast<float>(s + 1) / kSides;
            const Vec3 b0{0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)};
            const Vec3 b1{0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)};
            const Vec3 t0{b0.x, 0.5f, b0.z}, t1{b1.x, 0.5f, b1.z};
            quad(t, b0, b1, t1, t0);
            t.insert(t.end(), {Vec3(0.0f, 0.5f, 0.0f), t1, t0, Vec3(0.0f, -0.5f, 0.0f), b0, b1});
        }
        return t;
    }();
    return tris;
}

const Triangles& unitPlane() {
    static const Triangles tris = [] {
        Triangles t;
        quad(t, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
        return t;
    }();
    return tris;
}

void emit(const Triangles& tris, const Mat4& model, Vec3 centre, std::uint32_t rgba,
          std::vector<WorldVertex>& out) {
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        const Vec3 a = Vec3(model * Vec4(tris[i], 1.0f));
        const Vec3 b = Vec3(model * Vec4(tris[i + 1], 1.0f));
        const Vec3 c = Vec3(model * Vec4(tris[i + 2], 1.0f));
        Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (!(len > 1e-12f))
            continue;
        n /= len;
        // The shapes are convex: the face normal points away from the centre.
        if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f)
            n = -n;
        for (const Vec3& p : {a, b, c})
            out.push_back({p.x, p.y, p.z, n.x, n.y, n.z, rgba});
    }
}

} // namespace

void WorldRenderer::appendShape(const RenderShape& shape, std::vector<WorldVertex>& out) {
    const Vec3 size = shape.size;
    if (!isFinite(size) || !isFinite(shape.center))
        return;
    const Mat4 world = shape.transform().localToWorldMatrix();
    const Mat4 offset = glm::translate(Mat4(1.0f), shape.center);
    const Vec3 centre = Vec3(world * Vec4(shape.center, 1.0f));
    const std::uint32_t rgba = packColor(shape.color);
    switch (shape.shape) {
    case ShapeKind::Box:
        emit(unitBox(), world * offset * glm::scale(Mat4(1.0f), size), centre, rgba, out);
        break;
    case ShapeKind::Sphere:
        emit(unitSphere(), world * offset * glm::scale(Mat4(1.0f), size), centre, rgba, out);
        break;
    case ShapeKind::Cylinder:
        emit(unitCylinder(), world * offset * glm::scale(Mat4(1.0f), size), centre, rgba, out);
        break;
    case ShapeKind::Plane: {
        const Mat4 m = world * offset * glm::scale(Mat4(1.0f), Vec3(size.x, 1.0f, size.z));
        Triangles t = unitPlane();
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            const Vec3 a = Vec3(m * Vec4(t[i], 1.0f)), b = Vec3(m * Vec4(t[i + 1], 1.0f)),
                       c = Vec3(m * Vec4(t[i + 2], 1.0f));
            const Vec3 n = normalizeSafe(Vec3(m * Vec4(0.0f, 1.0f, 0.0f, 0.0f)));
            for (const Vec3& p : {a, b, c})
                out.push_back({p.x, p.y, p.z, n.x, n.y, n.z, rgba});
        }
        break;
    }
    case ShapeKind::Capsule: {
        // Round ends keep their shape: the radius follows the larger horizontal size.
        const float radius = 0.5f * std::max(std::fabs(size.x), std::fabs(size.z));
        const float body = std::max(0.0f, std::fabs(size.y) - 2.0f * radius);
        emit(roundShape(radius, body), world * offset, centre, rgba, out);
        break;
    }
    }
}

bool WorldRenderer::build(Engine& engine, std::vector<WorldVertex>& out, Mat4& viewProjection,
                          Color& background) {
    shapes_ = 0;
    const Camera* cam = Camera::main(engine);
    if (!cam)
        return false;
    background = cam->backgroundColor;
    viewProjection = cam->projectionMatrix() * cam->worldToCameraMatrix();
    if (auto* list = engine.findSubsystem<RenderShapeList>())
        for (const RenderShape* s : list->shapes())
            if (s && s->isActiveAndEnabled()) {
                appendShape(*s, out);
                ++shapes_;
            }
    return true;
}

} // namespace engine
