// Private to engine/render: turning placed unit meshes into the GPU's instances, shared by the
// world renderer and the static batches.
#pragma once

#include "engine/render/gpu_device.h"

#include <cmath>
#include <cstring>

namespace engine {

inline std::uint32_t packEmission(const Color& c, SurfaceStyle style) {
    return (packColor(c) & 0x00FFFFFFu) | (static_cast<std::uint32_t>(style) << 24);
}

inline MeshInstance makeInstance(const Mat4& model, const Color& color, std::uint32_t emission) {
    MeshInstance i;
    std::memcpy(i.model, &model[0][0], sizeof i.model);
    i.rgba = packColor(color);
    i.emission = emission;
    return i;
}

// The sphere around a unit mesh placed by model (all unit meshes fit in a radius of √3/2).
inline Vec4 unitMeshSphere(const Mat4& model) {
    const float sx = glm::length(Vec3(model[0])), sy = glm::length(Vec3(model[1])),
                sz = glm::length(Vec3(model[2]));
    return Vec4(Vec3(model[3]), 0.5f * std::sqrt(sx * sx + sy * sy + sz * sz));
}

inline bool finiteMatrix(const Mat4& m) {
    for (int c = 0; c < 4; ++c)
        if (!isFinite(Vec3(m[c])) || !std::isfinite(m[c][3]))
            return false;
    return true;
}

} // namespace engine
