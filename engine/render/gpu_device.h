// The renderer's window onto the GPU: an off-screen colour and depth target of the game's
// screen size, one alpha atlas texture for interface shapes and glyphs, the unit meshes of the
// primitive shapes drawn instanced (one draw call per mesh kind) under a directional light
// with one shadow map, fog and an ambient sky, camera-facing particle quads, the chromatic
// aberration pass, one batch of interface quads per frame, read-back of the target and
// presentation into the window. Every OpenGL call of the engine lives behind
// this class (gl_device.cpp); callers speak vertices, colours and matrices.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A corner of an interface quad: screen pixels (origin bottom-left), atlas coordinates and
// a packed RGBA colour (red in the low byte).
struct UiVertex {
    float x, y;
    float u, v;
    std::uint32_t rgba;
};

// The unit meshes every world shape is made of: a box and a plane of size 1, a sphere of
// diameter 1, a cylinder of diameter 1 and height 1 along y, and a wedge: the half of the
// unit box on the -x, -z side of its vertical diagonal plane (a right-angled triangle, its
// legs along +x and +z from the corner (-0.5, -0.5), raised from y = -0.5 to 0.5), from
// which flat pieces of any polygon are made. Capsules and wheels are cylinders and spheres
// placed together.
enum class MeshKind { Box, Sphere, Cylinder, Plane, Wedge };
inline constexpr int kMeshKindCount = 5;

// One unit mesh placed in the world with a colour: what shapes and figures are made of.
struct FigurePiece {
    MeshKind mesh = MeshKind::Box;
    Mat4 model{1.0f};
    Color color;
};

// How a surface is shaded beyond its colour.
enum class SurfaceStyle : std::uint8_t {
    Plain,
    Windows, // vertical faces carry a grid of windows, some lit at random
};

// One placed copy of a unit mesh: its model matrix (column-major), colour, and emitted light
// (rgb added after lighting; alpha carries the SurfaceStyle).
struct MeshInstance {
    float model[16];
    std::uint32_t rgba;
    std::uint32_t emission;
};

// The light of the scene: a sun travelling along lightDirection, an ambient term blended from
// ground to sky by the surface's facing, and fog towards fogColor with distance from the eye.
struct SceneLighting {
    Vec3 lightDirection{-0.35f, -1.0f, 0.45f};
    Color lightColor{1.0f, 0.96f, 0.88f, 1.0f};
    Color skyAmbient{0.42f, 0.46f, 0.55f, 1.0f};
    Color groundAmbient{0.25f, 0.23f, 0.21f, 1.0f};
    Color fogColor{0.19f, 0.30f, 0.47f, 1.0f};
    float fogDensity = 0.004f; // per metre; 0 turns fog off
    Vec3 eye{0.0f};
    bool shadows = false;           // whether drawShadowMap filled the map this frame
    Mat4 lightViewProjection{1.0f}; // world to the shadow map's clip space
};

// A corner of a particle quad in world space, with its place on the quad (0..1).
struct ParticleVertex {
    float x, y, z;
    float u, v;
    std::uint32_t rgba;
};

std::uint32_t packColor(const Color& c);

struct DrawStats {
    int drawCalls = 0;
    int uiQuads = 0;
    int worldTriangles = 0;
    int meshInstances = 0;
    int particles = 0;
};

class GpuDevice {
public:
    // Looks up an OpenGL entry point by name (the platform's context provides it).
    using ProcLoader = void* (*)(const char* name);

    // Loads the entry points and builds the shaders; null with a reason when the context
    // lacks OpenGL 3.3 core or something fails to build.
    static std::unique_ptr<GpuDevice> create(ProcLoader loader, std::string& error);
    ~GpuDevice();
    GpuDevice(const GpuDevice&) = delete;
    GpuDevice& operator=(const GpuDevice&) = delete;

    // "4.5 (Core Profile) Mesa 22.3.6, llvmpipe" and the like.
    const std::string& description() const;

    // (Re)makes the off-screen target; false when the size is unusable.
    bool setTargetSize(int width, int height);
    int targetWidth() const;
    int targetHeight() const;

    // The atlas: one byte of coverage per texel. Only the given rows are sent again.
    void setAtlasSize(int width, int height);
    void uploadAtlasRows(const std::uint8_t* pixels, int firstRow, int rowCount);

    void beginFrame(const Color& clear);
    // Instances sorted by mesh kind; counts[k] of them are of kind k. Depth of the shadow
    // casters goes into the shadow map, before beginFrame.
    void drawShadowMap(const Mat4& lightViewProjection, std::span<const MeshInstance> instances,
                       const int (&counts)[kMeshKindCount]);
    void drawMeshes(const Mat4& viewProjection, const SceneLighting& lighting,
                    std::span<const MeshInstance> instances, const int (&counts)[kMeshKindCount]);
    // Six vertices (two triangles) per particle, blended over the scene, far ones first.
    void drawParticles(const Mat4& viewProjection, std::span<const ParticleVertex> vertices);
    // Colour fringes growing towards the screen's edges, 0..1; nothing at 0.
    void applyChromaticAberration(float intensity);
    // Four vertices per quad, in order bottom-left, bottom-right, top-right, top-left. They
    // sample the atlas, or the colour of a render target when one is given.
    void drawUi(std::span<const UiVertex> vertices, int renderTarget = -1);

    // Textures that cameras draw into: an id (or -1 when the size is unusable), then
    // begin/end around the draws that go into it.
    int createRenderTarget(int width, int height);
    void releaseRenderTarget(int id);
    bool beginRenderTarget(int id, const Color& clear);
    void endRenderTarget();
    // The target as RGBA rows, top row first.
    bool readPixels(std::vector<std::uint8_t>& rgba);
    // Copies the target into the window's framebuffer, scaled to fit and centred.
    void present(int windowWidth, int windowHeight);

    const DrawStats& stats() const;
    void resetStats();

private:
    struct Impl;
    explicit GpuDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The version and renderer strings of whatever context is current ("2.1 Mesa 22.3.6, llvmpipe"),
// for messages about a context that is too old.
std::string describeCurrentContext(GpuDevice::ProcLoader loader);

// Where the target lands in a window of the given size: the largest centred rectangle of the
// target's aspect. x, y from the bottom-left, in window pixels.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};
Viewport fitViewport(int targetWidth, int targetHeight, int windowWidth, int windowHeight);

} // namespace engine
