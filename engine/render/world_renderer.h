// The world until meshes come: every active RenderShape as flat-shaded triangles seen from the
// main camera, all in one batch. Without a main camera only the background is drawn.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/gpu_device.h"

#include <vector>

namespace engine {

class RenderShape;

class WorldRenderer {
public:
    // The direction sunlight travels (down and slightly ahead).
    Vec3 lightDirection{-0.35f, -1.0f, 0.45f};

    // Fills the triangles and the camera's view-projection; false without a main camera.
    bool build(Engine& engine, std::vector<WorldVertex>& out, Mat4& viewProjection, Color& background);
    static void appendShape(const RenderShape& shape, std::vector<WorldVertex>& out);
    std::size_t lastShapeCount() const { return shapes_; }

private:
    std::size_t shapes_ = 0;
};

} // namespace engine
