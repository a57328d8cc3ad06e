// The renderer of windowed runs: draws the world (lit, shadowed shapes, figures and particles
// from the main camera, then its screen effects)
// and the interface of the loaded scenes into an off-screen target of the engine's screen
// size, shows it in the window (scaled to fit, centred), serves screenshot requests and draws
// the debug overlay (F3: frame time, draw calls, object counts, and the lines and spheres game
// code draws into it, engine/core/debug_draw.h). It needs a current OpenGL 3.3 core context,
// which the platform makes.
//
// Depends on engine/ui (what the interface is), engine/camera (the main camera) and
// engine/input (which elements are touch controls).
#pragma once

#include "engine/core/engine.h"
#include "engine/render/gpu_device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct RenderStats {
    int drawCalls = 0;
    int uiQuads = 0;
    int worldTriangles = 0;
    std::size_t uiElements = 0;
    std::size_t shapes = 0;
    std::size_t culled = 0; // mesh pieces outside the camera's view
    int meshInstances = 0;
    int particles = 0;
    double cpuMilliseconds = 0.0;   // building and submitting the frame (a software GL draws in it too)
    double buildMilliseconds = 0.0; // gathering, culling and sorting what the world draws
};

class Renderer {
public:
    // Null with a reason (naming what the context offers) when OpenGL 3.3 core is missing.
    static std::unique_ptr<Renderer> create(GpuDevice::ProcLoader loader, std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the engine's current state into the off-screen target and serves the screenshot
    // requests that were waiting.
    void render(Engine& engine);
    // Shows the last frame in a window of this size (pixels of the drawable).
    void present(int windowWidth, int windowHeight);
    // The last frame as RGBA rows, top first.
    bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);
    bool saveScreenshot(const std::string& path, std::string& error);

    void setOverlayVisible(bool visible) { overlay_ = visible; }
    bool overlayVisible() const { return overlay_; }
    void setShowTouchControls(bool show);
    bool showTouchControls() const;

    const RenderStats& lastStats() const { return stats_; }
    const std::string& description() const;

private:
    struct Parts;
    explicit Renderer(std::unique_ptr<Parts> parts);
    void drawOverlay(Engine& engine, std::vector<UiVertex>& out);

    std::unique_ptr<Parts> parts_;
    RenderStats stats_;
    bool overlay_ = false;
    double smoothedFrameMs_ = 0.0;
};

} // namespace engine
