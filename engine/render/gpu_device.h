// The renderer's window onto the GPU: an off-screen colour and depth target of the game's
// screen size, one alpha atlas texture for interface shapes and glyphs, one batch of
// flat-shaded world triangles and one batch of interface quads per frame, read-back of the
// target and presentation into the window. Every OpenGL call of the engine lives behind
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

struct WorldVertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t rgba;
};

std::uint32_t packColor(const Color& c);

struct DrawStats {
    int drawCalls = 0;
    int uiQuads = 0;
    int worldTriangles = 0;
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
    void drawWorld(const Mat4& viewProjection, Vec3 lightDirection, std::span<const WorldVertex> vertices);
    // Four vertices per quad, in order bottom-left, bottom-right, top-right, top-left.
    void drawUi(std::span<const UiVertex> vertices);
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
