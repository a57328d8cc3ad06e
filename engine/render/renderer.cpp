/*
 * Turns the engine's state into a finished frame on the GPU device. Each render first gathers the
 * main camera's world and the interface quads on the CPU, then uploads the atlas rows that
 * changed, fills the textures of the render-target images, and draws shadows, world, screen
 * effects and interface in that order. Statistics and waiting screenshots are handled last, when
 * the frame is complete. The scratch vectors and world frames live in Parts and are reused from
 * frame to frame, so their contents are good only within one render call.
 */
#include "engine/render/renderer.h"

#include "engine/camera/camera.h"
#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/atlas.h"
#include "engine/render/font.h"
#include "engine/render/render_target_image.h"
#include "engine/render/screenshot.h"
#include "engine/render/ui_batcher.h"
#include "engine/render/world_renderer.h"

#include <chrono>
#include <cstdio>

namespace engine {

bool screenshotStepRegistered();

namespace {
// Used for both the CPU atlas and the device's texture; the two must agree, since whole rows are
// uploaded from one to the other.
constexpr int kAtlasSize = 2048;
// The clear colour when the world build reports no camera.
const Color kNoCameraBackground{0.08f, 0.09f, 0.11f, 1.0f};
} // namespace

// The order of members matters for teardown: ui is created from atlas and fonts, and being
// declared after them it is destroyed before them.
struct Renderer::Parts {
    std::unique_ptr<GpuDevice> device;
    Atlas atlas{kAtlasSize, kAtlasSize};
    FontSet fonts;
    std::unique_ptr<UiBatcher> ui;
    WorldRenderer world;
    std::vector<UiVertex> uiVertices;
    WorldFrame frame;
    // Separate from frame, because the main camera's frame is built before the targets are drawn
    // and submitted after them.
    WorldFrame targetFrame;
    // The texture of each render-target image; an entry whose image is gone is reused.
    struct Target {
        Ref<RenderTargetImage> image;
        int id = -1;
        int width = 0, height = 0;
        bool warned = false;
    };
    std::vector<Target> targets;

    // Draws each render-target image's camera into its texture; the ids in the quads' order.
    void drawTargets(Engine& engine, const std::vector<UiTargetQuad>& quads, std::vector<int>& ids);
};

void Renderer::Parts::drawTargets(Engine& engine, const std::vector<UiTargetQuad>& quads,
                                  std::vector<int>& ids) {
    ids.clear();
    for (const UiTargetQuad& q : quads) {
        const RenderTargetImage& image = *q.image;
        Target* slot = nullptr;
        // An image's own slot is looked for first, so it keeps its texture; only then is an
        // abandoned slot taken over, and a new one added last.
        for (Target& t : targets)
            if (t.image.get() == &image)
                slot = &t;
        if (!slot)
            for (Target& t : targets)
                if (!t.image) {
                    slot = &t;
                    // The new image has not been warned about yet, whatever happened to the slot's
                    // former one.
                    slot->warned = false;
                    break;
                }
        if (!slot)
            slot = &targets.emplace_back();
        slot->image = const_cast<RenderTargetImage*>(&image);
        const int w = image.textureWidth, h = image.textureHeight;
        // A slot taken over with the same size keeps its texture. After a failed creation the id
        // stays negative, so creation is tried again each frame, while warned keeps the log to one
        // message.
        if (slot->id < 0 || slot->width != w || slot->height != h) {
            device->releaseRenderTarget(slot->id);
            slot->id = device->createRenderTarget(w, h);
            slot->width = w;
            slot->height = h;
            if (slot->id < 0 && !slot->warned) {
                Log::warning("RenderTargetImage " + image.gameObject().path() + ": no texture of " +
                             std::to_string(w) + "x" + std::to_string(h) + " can be made (1..4096 each)");
                slot->warned = true;
            }
        }
        // Pushed before any continue, even when it is -1, so that ids[i] belongs to quads[i];
        // render relies on this pairing.
        ids.push_back(slot->id);
        if (slot->id < 0)
            continue;
        const Camera* cam = image.camera.get();
        if (!cam || !cam->isActiveAndEnabled()) {
            if (!slot->warned && !cam)
                Log::warning("RenderTargetImage " + image.gameObject().path() + ": no camera; shown black");
            slot->warned = true;
            // An empty begin/end pair clears the texture, so a camera that was switched off does
            // not leave its last picture standing.
            device->beginRenderTarget(slot->id, Color(0.0f, 0.0f, 0.0f, 1.0f));
            device->endRenderTarget();
            continue;
        }
        // The aspect comes from the texture, not the screen: 256 by 128 gives 2.0.
        world.build(engine, *cam, static_cast<float>(w) / static_cast<float>(h), targetFrame);
        // The main camera's shadow map is drawn only after all targets, so there is none to sample
        // for this view yet.
        targetFrame.lighting.shadows = false;
        device->beginRenderTarget(slot->id, targetFrame.background);
        device->drawMeshes(targetFrame.viewProjection, targetFrame.lighting, targetFrame.instances,
                           targetFrame.counts);
        device->drawParticles(targetFrame.viewProjection, targetFrame.particles);
        device->endRenderTarget();
    }
}

std::unique_ptr<Renderer> Renderer::create(GpuDevice::ProcLoader loader, std::string& error) {
    auto parts = std::make_unique<Parts>();
    parts->device = GpuDevice::create(loader, error);
    if (!parts->device)
        return nullptr;
    // The fonts must be loaded before the batcher is made from them.
    parts->fonts = FontSet::loadDefault();
    parts->ui = std::make_unique<UiBatcher>(parts->atlas, parts->fonts);
    parts->device->setAtlasSize(kAtlasSize, kAtlasSize);
    (void)screenshotStepRegistered();
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<Renderer>(new Renderer(std::move(parts)));
}

Renderer::Renderer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// Defined here because destroying the unique_ptr needs the complete Parts type, which the header
// only declares.
Renderer::~Renderer() = default;

const std::string& Renderer::description() const {
    return parts_->device->description();
}
void Renderer::setShowTouchControls(bool show) {
    parts_->ui->showTouchControls = show;
}
bool Renderer::showTouchControls() const {
    return parts_->ui->showTouchControls;
}

void Renderer::render(Engine& engine) {
    const auto started = std::chrono::steady_clock::now();
    Parts& p = *parts_;
    GpuDevice& gpu = *p.device;
    // On failure the frame is given up at once: the statistics stay as they were and screenshot
    // requests keep waiting.
    if (!gpu.setTargetSize(engine.screenWidth(), engine.screenHeight())) {
        Log::error("renderer: cannot make a " + std::to_string(engine.screenWidth()) + "x" +
                   std::to_string(engine.screenHeight()) + " target");
        return;
    }
    engine.subsystem<ScreenshotRequests>().setServed(true);
    engine.subsystem<DebugDraw>().setVisible(overlay_);
    gpu.resetStats();

    // A full atlas is emptied between frames; glyphs and sprites come back on demand.
    if (p.ui->glyphs().overflowed())
        p.atlas.clear();

    const bool hasCamera = p.world.build(engine, p.frame);
    stats_.buildMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // Read now because drawTargets runs the same WorldRenderer for other cameras, and its last
    // counts would then be theirs.
    const std::size_t mainShapes = p.world.lastShapeCount(), mainCulled = p.world.lastCulledCount();
    const Color background = hasCamera ? p.frame.background : kNoCameraBackground;

    p.uiVertices.clear();
    p.ui->build(engine, p.uiVertices);
    if (overlay_)
        drawOverlay(engine, p.uiVertices);

    // Uploading waits until the interface and overlay are built, since laying out their text can
    // put new glyphs into the atlas.
    int first = 0, rows = 0;
    if (p.atlas.takeDirtyRows(first, rows))
        gpu.uploadAtlasRows(p.atlas.pixels(), first, rows);

    std::vector<int> targetIds;
    p.drawTargets(engine, p.ui->targetQuads(), targetIds);
    if (hasCamera && p.frame.lighting.shadows)
        gpu.drawShadowMap(p.frame.lighting.lightViewProjection, p.frame.casters, p.frame.casterCounts);
    gpu.beginFrame(background);
    if (hasCamera) {
        gpu.drawMeshes(p.frame.viewProjection, p.frame.lighting, p.frame.instances, p.frame.counts);
        gpu.drawParticles(p.frame.viewProjection, p.frame.particles);
        gpu.applyChromaticAberration(p.frame.chromaticAberration);
    }
    // The interface in runs of atlas quads, broken by the render-target images.
    std::size_t next = 0;
    const std::span<const UiVertex> quads(p.uiVertices);
    const std::vector<UiTargetQuad>& targetQuads = p.ui->targetQuads();
    for (std::size_t i = 0; i < targetQuads.size(); ++i) {
        // Example: with next at 0 and a target quad at 3, vertices 0 to 11 are drawn from the
        // atlas, vertices 12 to 15 from the camera's texture, and next becomes 4. Drawing in
        // sequence keeps the quads' stacking order.
        const std::size_t q = targetQuads[i].quad;
        if (q * 4 + 4 > quads.size())
            break;
        gpu.drawUi(quads.subspan(next * 4, (q - next) * 4));
        // An image without a texture is left out; passing -1 on would make drawUi sample the atlas
        // instead.
        if (targetIds[i] >= 0)
            gpu.drawUi(quads.subspan(q * 4, 4), targetIds[i]);
        next = q + 1;
    }
    // The quads after the last image, or all of them when there is none. The overlay was appended
    // last, so it ends up on top.
    gpu.drawUi(quads.subspan(next * 4));

    // The device's counters were reset at the start of render, so they cover the render targets'
    // draws too, whereas shapes and culled describe the main camera alone.
    const DrawStats& d = gpu.stats();
    stats_.drawCalls = d.drawCalls;
    stats_.uiQuads = d.uiQuads;
    stats_.worldTriangles = d.worldTriangles;
    stats_.uiElements = p.ui->lastElementCount();
    stats_.shapes = mainShapes;
    stats_.meshInstances = d.meshInstances;
    stats_.culled = mainCulled;
    stats_.particles = d.particles;

    auto& shots = engine.subsystem<ScreenshotRequests>();
    // Served after the last draw, so the picture includes the interface and a visible overlay. A
    // failed save still completes its request, with the reason.
    for (ScreenshotRequests::Request* r : shots.pending()) {
        std::string error;
        const bool ok = saveScreenshot(r->path, error);
        shots.complete(r->id, ok, error);
    }
    // Measured after the screenshots, so a frame that writes one also counts the read-back and the
    // PNG writing.
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void Renderer::present(int windowWidth, int windowHeight) {
    parts_->device->present(windowWidth, windowHeight);
}

bool Renderer::readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    // The size is filled in even when the read-back fails; only the return value tells whether
    // rgba is usable.
    width = parts_->device->targetWidth();
    height = parts_->device->targetHeight();
    return parts_->device->readPixels(rgba);
}

bool Renderer::saveScreenshot(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!readPixels(rgba, w, h)) {
        error = "screenshot " + path + ": the frame could not be read back";
        return false;
    }
    return writePng(path, rgba, w, h, error);
}

void Renderer::drawOverlay(Engine& engine, std::vector<UiVertex>& out) {
    // Runs before this frame's statistics are stored, so apart from the frame time and the
    // engine's object counts the figures shown are the previous frame's.
    const double ms = engine.time().unscaledDeltaTime * 1000.0;
    // The first positive time is taken as it is; later ones count for a tenth, so 16 ms followed
    // by 26 ms shows 17 ms.
    smoothedFrameMs_ = smoothedFrameMs_ <= 0.0 ? ms : smoothedFrameMs_ * 0.9 + ms * 0.1;
    char lines[3][160];
    std::snprintf(lines[0], sizeof lines[0], "frame %.2f ms (%.0f fps)  cpu %.2f ms", smoothedFrameMs_,
                  smoothedFrameMs_ > 0.0 ? 1000.0 / smoothedFrameMs_ : 0.0, stats_.cpuMilliseconds);
    std::snprintf(lines[1], sizeof lines[1], "draw calls %d  ui quads %d  triangles %d", stats_.drawCalls,
                  stats_.uiQuads, stats_.worldTriangles);
    std::snprintf(lines[2], sizeof lines[2], "objects %zu  updating %zu  shapes %zu (%zu culled)  ui %zu",
                  engine.objectCount(), engine.updateListSize(), stats_.shapes, stats_.culled,
                  stats_.uiElements);
    const float h = static_cast<float>(engine.screenHeight());
    constexpr float kLine = 18.0f;
    // The origin is at the bottom, so the box hangs from the top edge: at a height of 720 it spans
    // 658 to 716, and the three lines fill 660 to 714 inside it.
    parts_->ui->addRect({{4.0f, h - 8.0f - 3 * kLine}, {470.0f, h - 4.0f}}, Color(0.0f, 0.0f, 0.0f, 0.6f),
                        out);
    for (int i = 0; i < 3; ++i) {
        const float top = h - 6.0f - static_cast<float>(i) * kLine;
        parts_->ui->addText(lines[i], 13, {{10.0f, top - kLine}, {466.0f, top}}, TextAnchor::MiddleLeft,
                            Color(0.85f, 1.0f, 0.85f, 1.0f), out);
    }
}

} // namespace engine
