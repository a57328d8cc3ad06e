// The world as the GPU draws it: every active RenderShape and SkeletonFigure turned into
// instances of the unit meshes, and the static batches' cells copied in (see static_shapes.h),
// sorted by mesh kind (one instanced draw call per kind) and culled against the camera's
// frustum (a static cell at once, its pieces one by one only where the view cuts it); the
// casters inside the sun's shadow box for the shadow map; the scene's light and fog;
// particles as quads facing the camera (or lying by their own rotation), far ones first; and
// the chromatic aberration of the post-process volumes; and, while the debug overlay is shown,
// the lines and spheres drawn into it (debug_draw.h).
#pragma once

#include "engine/core/engine.h"
#include "engine/render/gpu_device.h"

#include <vector>

namespace engine {

class Camera;
class RenderLists;
class RenderShape;

struct WorldFrame {
    Mat4 viewProjection{1.0f};
    Color background;
    SceneLighting lighting;
    std::vector<MeshInstance> instances; // sorted by kind, counts[k] of kind k
    int counts[kMeshKindCount] = {};
    std::vector<MeshInstance> casters; // the shadow map's, sorted the same way
    int casterCounts[kMeshKindCount] = {};
    std::vector<ParticleVertex> particles;
    float chromaticAberration = 0.0f;
};

class WorldRenderer {
public:
    // The sun of a scene without a DirectionalLight, and how far around the view it shadows.
    Vec3 defaultLightDirection{-0.35f, -1.0f, 0.45f};
    float defaultShadowDistance = 90.0f;

    // Fills the frame as the main camera sees it; false without a main camera.
    bool build(Engine& engine, WorldFrame& frame);
    // The same from a given camera, with the aspect of the image it draws into.
    void build(Engine& engine, const Camera& camera, float aspect, WorldFrame& frame);

    // The unit meshes a shape is drawn with, in world space.
    static void appendShape(const RenderShape& shape, std::vector<FigurePiece>& out);

    // Shapes and static pieces looked at in the last build, and how many of them were culled.
    std::size_t lastShapeCount() const { return shapes_; }
    std::size_t lastCulledCount() const { return culled_; }

private:
    struct Culling;

    float gatherLighting(const RenderLists& lists, const Camera& cam, SceneLighting& light) const;
    void place(const Culling& c, const FigurePiece& piece, std::uint32_t emission, bool casts);
    void placeShapes(Engine& engine, const Culling& c);
    void placeStatics(const RenderLists& lists, const Culling& c);
    void placeFigures(const RenderLists& lists, const Culling& c);
    void placeDebugDrawing(Engine& engine, const Culling& c);
    void flatten(WorldFrame& frame) const;
    static void gatherParticles(Engine& engine, const Camera& cam, const Culling& c, WorldFrame& frame);

    std::size_t shapes_ = 0;
    std::size_t culled_ = 0;
    std::vector<FigurePiece> pieces_;
    std::vector<MeshInstance> buckets_[kMeshKindCount];
    std::vector<MeshInstance> casterBuckets_[kMeshKindCount];
};

} // namespace engine
