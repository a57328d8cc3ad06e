// The OpenGL 3.3 core implementation of GpuDevice: set-up, frames and draw calls. Entry points
// are loaded through the context's loader, so nothing links against a particular GL library.
// Its shaders are in gl_shaders.cpp, its buffers and targets in gl_buffers.cpp.
#include "engine/render/gl_device_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace engine {

// Renders each frame in passes that share one Impl: beginFrame binds and clears an off-screen
// target, the draw calls add to it, and present scales the result into the window. The passes meet
// in GL's global state, so they set their program and depth test themselves, but the mesh,
// particle and interface draws write to whichever framebuffer was bound last. drawShadowMap has to
// run before the drawMeshes that samples its result, and before beginRenderTarget, because it ends
// by binding the main target again. The statistics add up across passes until resetStats.
std::uint32_t packColor(const Color& c) {
    auto byte = [](float v) -> std::uint32_t {
        // NaN and infinities become 0 before the clamp, since converting them to an integer is
        // undefined. Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
        return static_cast<std::uint32_t>(clamp01(isFinite(v) ? v : 0.0f) * 255.0f + 0.5f);
    };
    // Red sits in the lowest byte, so opaque red is 0xFF0000FF and a little-endian machine stores
    // the bytes in the order r, g, b, a.
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

// Loads glGetString by itself rather than the whole table, so it can still describe a context on
// which create fails. The context has to be current on the calling thread.
std::string describeCurrentContext(GpuDevice::ProcLoader loader) {
    if (!loader)
        return "no context";
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(loader("glGetString"));
    if (!getString)
        return "no usable OpenGL";
    auto text = [&](GLenum what) {
        const GLubyte* s = getString(what);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("unknown");
    };
    return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
}

// Finds the largest centred rectangle with the target's proportions that fits the window. A
// 1280x720 target in a 1920x1200 window scales by min(1.5, 1.67) = 1.5 to 1920x1080, at x 0 and y
// 60. If a size is zero or negative, the default Viewport is returned.
Viewport fitViewport(int targetWidth, int targetHeight, int windowWidth, int windowHeight) {
    Viewport v;
    if (targetWidth <= 0 || targetHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return v;
    const double scale = std::min(static_cast<double>(windowWidth) / targetWidth,
                                  static_cast<double>(windowHeight) / targetHeight);
    // At least one pixel is kept on each axis: a 1000x1 target in a 100x100 window has a height of
    // 0.1, which would round to 0.
    v.width = std::max(1, static_cast<int>(targetWidth * scale + 0.5));
    v.height = std::max(1, static_cast<int>(targetHeight * scale + 0.5));
    v.x = (windowWidth - v.width) / 2;
    v.y = (windowHeight - v.height) / 2;
    return v;
}

// Returns null and fills error when any step fails. The order matters: entry points first, then
// the version check, then the programs and objects that need both. The context must already be
// current.
std::unique_ptr<GpuDevice> GpuDevice::create(ProcLoader loader, std::string& error) {
    if (!loader) {
        error = "no OpenGL loader was given";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    Gl& gl = impl->gl;
    if (const char* missing = gl.load(loader)) {
        // load stops at the first gap and leaves the table half filled. Clearing it means the Impl
        // destructor finds every entry point null instead of a mixture.
        gl = Gl{};
        error = std::string("OpenGL 3.3 core is not available: the entry point ") + missing + " is missing";
        return nullptr;
    }
    auto text = [&](GLenum what) {
        const GLubyte* s = gl.GetString(what);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("unknown");
    };
    impl->description = text(GL_VERSION) + ", " + text(GL_RENDERER);
    // Contexts older than 3.0 do not know these two queries and leave the variables alone, so the
    // zeros make the version check reject them.
    GLint major = 0, minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) {
        error = "OpenGL 3.3 core is not available: found OpenGL " + impl->description;
        gl = Gl{};
        return nullptr;
    }

    if (!impl->buildPrograms(error))
        return nullptr;
    impl->createVertexArrays();
    impl->createShadowMap();

    // GL records errors instead of returning them, so this one query covers the set-up calls
    // above, two of which return nothing.
    if (const GLenum e = gl.GetError(); e != GL_NO_ERROR) {
        error = "OpenGL set-up failed with error " + std::to_string(e) + " on " + impl->description;
        return nullptr;
    }
    return std::unique_ptr<GpuDevice>(new GpuDevice(std::move(impl)));
}

GpuDevice::GpuDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, because unique_ptr needs that in order to delete
// it.
GpuDevice::~GpuDevice() = default;

const std::string& GpuDevice::description() const {
    return impl_->description;
}
int GpuDevice::targetWidth() const {
    return impl_->width;
}
int GpuDevice::targetHeight() const {
    return impl_->height;
}
const DrawStats& GpuDevice::stats() const {
    return impl_->stats;
}
// beginFrame does not do this, so a caller wanting figures per frame resets them once a frame.
void GpuDevice::resetStats() {
    impl_->stats = {};
}

void GpuDevice::beginFrame(const Color& clear) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    gl.Viewport(0, 0, d.width, d.height);
    // glClear obeys the depth mask, and drawUi leaves it off. Without this line the depth of the
    // previous frame would survive the clear.
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(clear.r, clear.g, clear.b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

namespace {

void setMatrix(Gl& gl, GLint at, const Mat4& m) {
    // GL_FALSE means no transposing: the sixteen floats go up as they lie in memory, and GL reads
    // them column by column.
    gl.UniformMatrix4fv(at, 1, GL_FALSE, &m[0][0]);
}
void setColor(Gl& gl, GLint at, const Color& c) {
    gl.Uniform3f(at, c.r, c.g, c.b);
}

} // namespace

// Draws the instances with whatever program and framebuffer are bound, for both the shadow and the
// lit pass. The span must be grouped by mesh kind in the order of counts: with counts of 2 and 3,
// instances 0 and 1 are the first kind and 2 to 4 the second.
void GpuDevice::Impl::drawInstanced(std::span<const MeshInstance> instances,
                                    const int (&counts)[kMeshKindCount]) {
    gl.BindVertexArray(meshVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size_bytes()), instances.data(),
                  GL_STREAM_DRAW);
    std::size_t first = 0;
    for (int k = 0; k < kMeshKindCount; ++k) {
        const int n = counts[k];
        // A count that would reach past the uploaded data is not drawn, which keeps the GPU from
        // reading beyond the buffer.
        if (n <= 0 || first + static_cast<std::size_t>(n) > instances.size())
            continue;
        // No base instance in 3.3: the per-instance attributes start at this kind's share.
        const std::size_t base = first * sizeof(MeshInstance);
        // Attributes 2 to 5 are the four matrix columns, 16 bytes apart, as the mesh vertex shader
        // declares them. This relies on the matrix being at the very start of MeshInstance.
        for (GLuint c = 0; c < 4; ++c)
            gl.VertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                   reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
        // GL_TRUE normalises the bytes, so 255 arrives in the shader as 1.0.
        gl.VertexAttribPointer(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshInstance),
                               reinterpret_cast<void*>(base + offsetof(MeshInstance, rgba)));
        gl.VertexAttribPointer(7, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshInstance),
                               reinterpret_cast<void*>(base + offsetof(MeshInstance, emission)));
        gl.DrawArraysInstanced(GL_TRIANGLES, meshFirst[k], meshCount[k], n);
        ++stats.drawCalls;
        // meshCount is in vertices: 36 of them drawn 10 times add 120 triangles. Shadow passes
        // count here too.
        stats.worldTriangles += meshCount[k] / 3 * n;
        first += static_cast<std::size_t>(n);
    }
    gl.BindVertexArray(0);
}

void GpuDevice::drawShadowMap(const Mat4& lightViewProjection, std::span<const MeshInstance> instances,
                              const int (&counts)[kMeshKindCount]) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    // With no instances the map keeps its former depths, which does no harm to drawMeshes given
    // the same empty span, as it returns early too.
    if (!d.shadowFbo || instances.empty())
        return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
    gl.Viewport(0, 0, Impl::kShadowSize, Impl::kShadowSize);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more so on slopes, so that lit surfaces do not
    // shadow themselves through rounding.
    gl.PolygonOffset(2.0f, 4.0f);
    gl.UseProgram(d.depthProgram);
    setMatrix(gl, d.depthViewProjection, lightViewProjection);
    d.drawInstanced(instances, counts);
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    // Goes back to the main target, not to whichever framebuffer was bound on entry.
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    gl.Viewport(0, 0, d.width, d.height);
}

void GpuDevice::drawMeshes(const Mat4& viewProjection, const SceneLighting& lighting,
                           std::span<const MeshInstance> instances, const int (&counts)[kMeshKindCount]) {
    if (instances.empty())
        return;
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_BLEND);
    // Winding is not relied on (mirrored transforms turn it): the depth test sorts the faces.
    gl.Disable(GL_CULL_FACE);
    gl.UseProgram(d.meshProgram);
    setMatrix(gl, d.mesh.viewProjection, viewProjection);
    setMatrix(gl, d.mesh.lightViewProjection, lighting.lightViewProjection);
    // Points the way the light travels; the shader negates it before comparing it with the normal.
    const Vec3 l = normalizeSafe(lighting.lightDirection);
    gl.Uniform3f(d.mesh.light, l.x, l.y, l.z);
    setColor(gl, d.mesh.lightColor, lighting.lightColor);
    setColor(gl, d.mesh.sky, lighting.skyAmbient);
    setColor(gl, d.mesh.ground, lighting.groundAmbient);
    setColor(gl, d.mesh.fogColor, lighting.fogColor);
    // Negative or non-finite densities become 0, which the shader's exponential turns into no fog
    // at all.
    gl.Uniform1f(d.mesh.fogDensity,
                 std::isfinite(lighting.fogDensity) ? std::max(0.0f, lighting.fogDensity) : 0.0f);
    gl.Uniform3f(d.mesh.eye, lighting.eye.x, lighting.eye.y, lighting.eye.z);
    const bool shadows = lighting.shadows && d.shadowFbo;
    gl.Uniform1i(d.mesh.shadows, shadows ? 1 : 0);
    // The shadow map has texture unit 1 to itself, while the interface and aberration passes use
    // unit 0. Making unit 0 active again afterwards keeps a later bind from replacing the map.
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, d.shadowTex);
    gl.Uniform1i(d.mesh.shadowMap, 1);
    gl.ActiveTexture(GL_TEXTURE0);
    d.drawInstanced(instances, counts);
    d.stats.meshInstances += static_cast<int>(instances.size());
}

void GpuDevice::drawParticles(const Mat4& viewProjection, std::span<const ParticleVertex> vertices) {
    if (vertices.size() < 6)
        return;
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE); // hidden by the world, but not hiding one another
    gl.Enable(GL_BLEND);
    // Colour blends by alpha, while the target's own alpha is kept as it was, at the 1.0 written
    // by the clear.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl.UseProgram(d.particleProgram);
    setMatrix(gl, d.particleViewProjection, viewProjection);
    gl.BindVertexArray(d.particleVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, d.particleVbo);
    // A particle is two triangles, so an incomplete tail is dropped: 20 vertices draw 18, which is
    // 3 particles. They blend in the order given; nothing is sorted here.
    const std::size_t n = vertices.size() / 6 * 6;
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(ParticleVertex)), vertices.data(),
                  GL_STREAM_DRAW);
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
    gl.BindVertexArray(0);
    gl.DepthMask(GL_TRUE);
    ++d.stats.drawCalls;
    d.stats.particles += static_cast<int>(n / 6);
}

void GpuDevice::applyChromaticAberration(float intensity) {
    // Written as a negation so that NaN returns here as well.
    if (!(intensity > 0.0f))
        return;
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, d.scratchFbo);
    // A texture cannot reliably be sampled while it is being drawn to, so the picture is copied
    // first and the pass reads the copy.
    gl.BlitFramebuffer(0, 0, d.width, d.height, 0, 0, d.width, d.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    gl.Viewport(0, 0, d.width, d.height);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.UseProgram(d.aberrationProgram);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, d.scratchTex);
    gl.Uniform1i(d.aberrationImage, 0);
    // At full intensity red and blue part by about 1.5% of the screen at the corners.
    gl.Uniform1f(d.aberrationStrength, 0.03f * std::min(intensity, 1.0f));
    gl.BindVertexArray(d.screenVao);
    // The three vertices come from gl_VertexID alone, yet the core profile still demands a bound
    // vertex array.
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    ++d.stats.drawCalls;
}

// On false nothing has been bound or cleared, so draws that follow would still land in the
// framebuffer bound before.
bool GpuDevice::beginRenderTarget(int id, const Color& clear) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    if (id < 0 || static_cast<std::size_t>(id) >= d.targets.size() ||
        !d.targets[static_cast<std::size_t>(id)].fbo)
        return false;
    const Impl::Target& t = d.targets[static_cast<std::size_t>(id)];
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl.Viewport(0, 0, t.width, t.height);
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(clear.r, clear.g, clear.b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void GpuDevice::endRenderTarget() {
    Impl& d = *impl_;
    d.gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    d.gl.Viewport(0, 0, d.width, d.height);
}

// Takes four vertices a quad and ignores a remainder: 10 vertices make 2 quads. A renderTarget
// that is negative, out of range or released selects the atlas.
void GpuDevice::drawUi(std::span<const UiVertex> vertices, int renderTarget) {
    const std::size_t quads = vertices.size() / 4;
    if (quads == 0)
        return;
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_BLEND);
    // Alpha accumulates as coverage: 0.4 drawn over 0.5 gives 0.4 + 0.5 * 0.6 = 0.7, and an opaque
    // target stays opaque.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.UseProgram(d.uiProgram);
    // Positions are in pixels of the main target, whichever framebuffer is bound: at a width of
    // 1280, x = 320 becomes -0.5 in clip space.
    gl.Uniform2f(d.uiScreen, static_cast<float>(d.width), static_cast<float>(d.height));
    gl.ActiveTexture(GL_TEXTURE0);
    const bool target = renderTarget >= 0 && static_cast<std::size_t>(renderTarget) < d.targets.size() &&
                        d.targets[static_cast<std::size_t>(renderTarget)].fbo;
    gl.BindTexture(GL_TEXTURE_2D, target ? d.targets[static_cast<std::size_t>(renderTarget)].color : d.atlas);
    gl.Uniform1i(d.uiAtlas, 0);
    gl.Uniform1i(d.uiColorTexture, target ? 1 : 0);
    d.ensureUiIndices(quads);
    gl.BindVertexArray(d.uiVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 4 * sizeof(UiVertex)), vertices.data(),
                  GL_STREAM_DRAW);
    // The null pointer is byte offset 0 in the index buffer attached to uiVao, not client memory.
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    gl.BindVertexArray(0);
    ++d.stats.drawCalls;
    d.stats.uiQuads += static_cast<int>(quads);
}

// Gives tightly packed RGBA rows, top row first. On failure the caller's vector is left untouched.
bool GpuDevice::readPixels(std::vector<std::uint8_t>& rgba) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    if (!d.fbo || d.width <= 0 || d.height <= 0)
        return false;
    const std::size_t row = static_cast<std::size_t>(d.width) * 4;
    std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(d.height));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (gl.GetError() != GL_NO_ERROR)
        return false;
    rgba.resize(flipped.size());
    // GL delivers the bottom row first, so row 0 of the result is taken from row height - 1.
    for (int y = 0; y < d.height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row],
                    &flipped[static_cast<std::size_t>(d.height - 1 - y) * row], row);
    return true;
}

void GpuDevice::present(int windowWidth, int windowHeight) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    const Viewport v = fitViewport(d.width, d.height, windowWidth, windowHeight);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, windowWidth, windowHeight);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // A window without area, such as a minimised one, leaves nothing to copy to.
    if (v.width <= 0)
        return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    // Equal sizes copy pixel for pixel; any other size is smoothed. The window's framebuffer stays
    // bound for drawing, so beginFrame has to run before the next draw.
    gl.BlitFramebuffer(0, 0, d.width, d.height, v.x, v.y, v.x + v.width, v.y + v.height, GL_COLOR_BUFFER_BIT,
                       v.width == d.width && v.height == d.height ? GL_NEAREST : GL_LINEAR);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

} // namespace engine
