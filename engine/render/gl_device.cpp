// The OpenGL 3.3 core implementation of GpuDevice. Entry points are loaded through the
// context's loader, so nothing links against a particular GL library.
#include "engine/render/gpu_device.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

#define KARVOSSA_GL_FUNCTIONS(X)                                                                             \
    X(PFNGLGETSTRINGPROC, GetString)                                                                         \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLGETERRORPROC, GetError)                                                                           \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                           \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                       \
    X(PFNGLCLEARPROC, Clear)                                                                                 \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                         \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                         \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                         \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                     \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                               \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                     \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                       \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                                 \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                 \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                             \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                             \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                               \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                             \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                     \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                           \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                       \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                                       \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                       \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                         \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                         \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                           \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                       \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                       \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)

struct Gl {
#define KARVOSSA_GL_MEMBER(type, name) type name = nullptr;
    KARVOSSA_GL_FUNCTIONS(KARVOSSA_GL_MEMBER)
#undef KARVOSSA_GL_MEMBER

    // The name of the first entry point that is missing, or null when all are there.
    const char* load(GpuDevice::ProcLoader loader) {
#define KARVOSSA_GL_LOAD(type, name)                                                                         \
    name = reinterpret_cast<type>(loader("gl" #name));                                                       \
    if (!name)                                                                                               \
        return "gl" #name;
        KARVOSSA_GL_FUNCTIONS(KARVOSSA_GL_LOAD)
#undef KARVOSSA_GL_LOAD
        return nullptr;
    }
};

const char* kUiVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

const char* kUiFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 outColor;
void main() {
    outColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

const char* kWorldVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uLight;
out vec4 vColor;
void main() {
    gl_Position = uViewProjection * vec4(aPos, 1.0);
    float lit = max(dot(normalize(aNormal), -uLight), 0.0);
    vColor = vec4(aColor.rgb * (0.38 + 0.62 * lit), aColor.a);
}
)";

const char* kWorldFragmentShader = R"(#version 330 core
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

} // namespace

std::uint32_t packColor(const Color& c) {
    auto byte = [](float v) -> std::uint32_t {
        return static_cast<std::uint32_t>(clamp01(isFinite(v) ? v : 0.0f) * 255.0f + 0.5f);
    };
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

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

Viewport fitViewport(int targetWidth, int targetHeight, int windowWidth, int windowHeight) {
    Viewport v;
    if (targetWidth <= 0 || targetHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return v;
    const double scale = std::min(static_cast<double>(windowWidth) / targetWidth,
                                  static_cast<double>(windowHeight) / targetHeight);
    v.width = std::max(1, static_cast<int>(targetWidth * scale + 0.5));
    v.height = std::max(1, static_cast<int>(targetHeight * scale + 0.5));
    v.x = (windowWidth - v.width) / 2;
    v.y = (windowHeight - v.height) / 2;
    return v;
}

struct GpuDevice::Impl {
    Gl gl;
    std::string description;
    DrawStats stats;

    GLuint uiProgram = 0, worldProgram = 0;
    GLint uiScreen = -1, uiAtlas = -1, worldViewProjection = -1, worldLight = -1;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLuint worldVao = 0, worldVbo = 0;
    std::size_t uiIndexQuads = 0;

    GLuint atlas = 0;
    int atlasWidth = 0, atlasHeight = 0;

    GLuint fbo = 0, colorTex = 0, depthRb = 0;
    int width = 0, height = 0;

    ~Impl() {
        if (!gl.DeleteProgram)
            return;
        gl.DeleteProgram(uiProgram);
        gl.DeleteProgram(worldProgram);
        const GLuint vaos[] = {uiVao, worldVao};
        gl.DeleteVertexArrays(2, vaos);
        const GLuint buffers[] = {uiVbo, uiIbo, worldVbo};
        gl.DeleteBuffers(3, buffers);
        const GLuint textures[] = {atlas, colorTex};
        gl.DeleteTextures(2, textures);
        gl.DeleteFramebuffers(1, &fbo);
        gl.DeleteRenderbuffers(1, &depthRb);
    }

    GLuint compile(GLenum kind, const char* source, std::string& error) {
        GLuint s = gl.CreateShader(kind);
        gl.ShaderSource(s, 1, &source, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
            error = std::string("a shader does not compile: ") + log;
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    }

    GLuint link(const char* vs, const char* fs, std::string& error) {
        const GLuint v = compile(GL_VERTEX_SHADER, vs, error);
        if (!v)
            return 0;
        const GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
        if (!f) {
            gl.DeleteShader(v);
            return 0;
        }
        GLuint p = gl.CreateProgram();
        gl.AttachShader(p, v);
        gl.AttachShader(p, f);
        gl.LinkProgram(p);
        gl.DeleteShader(v);
        gl.DeleteShader(f);
        GLint ok = 0;
        gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetProgramInfoLog(p, sizeof log, nullptr, log);
            error = std::string("a shader program does not link: ") + log;
            gl.DeleteProgram(p);
            return 0;
        }
        return p;
    }

    void ensureUiIndices(std::size_t quads) {
        if (quads <= uiIndexQuads)
            return;
        std::size_t n = std::max<std::size_t>(uiIndexQuads * 2, 1024);
        while (n < quads)
            n *= 2;
        std::vector<GLuint> indices(n * 6);
        for (std::size_t q = 0; q < n; ++q) {
            const auto b = static_cast<GLuint>(q * 4);
            const GLuint pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::memcpy(&indices[q * 6], pattern, sizeof pattern);
        }
        gl.BindVertexArray(uiVao);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                      indices.data(), GL_STATIC_DRAW);
        uiIndexQuads = n;
    }
};

std::unique_ptr<GpuDevice> GpuDevice::create(ProcLoader loader, std::string& error) {
    if (!loader) {
        error = "no OpenGL loader was given";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    Gl& gl = impl->gl;
    if (const char* missing = gl.load(loader)) {
        gl = Gl{};
        error = std::string("OpenGL 3.3 core is not available: the entry point ") + missing + " is missing";
        return nullptr;
    }
    auto text = [&](GLenum what) {
        const GLubyte* s = gl.GetString(what);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("unknown");
    };
    impl->description = text(GL_VERSION) + ", " + text(GL_RENDERER);
    GLint major = 0, minor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) {
        error = "OpenGL 3.3 core is not available: found OpenGL " + impl->description;
        gl = Gl{};
        return nullptr;
    }

    impl->uiProgram = impl->link(kUiVertexShader, kUiFragmentShader, error);
    if (!impl->uiProgram)
        return nullptr;
    impl->worldProgram = impl->link(kWorldVertexShader, kWorldFragmentShader, error);
    if (!impl->worldProgram)
        return nullptr;
    impl->uiScreen = gl.GetUniformLocation(impl->uiProgram, "uScreen");
    impl->uiAtlas = gl.GetUniformLocation(impl->uiProgram, "uAtlas");
    impl->worldViewProjection = gl.GetUniformLocation(impl->worldProgram, "uViewProjection");
    impl->worldLight = gl.GetUniformLocation(impl->worldProgram, "uLight");

    gl.GenVertexArrays(1, &impl->uiVao);
    gl.GenBuffers(1, &impl->uiVbo);
    gl.GenBuffers(1, &impl->uiIbo);
    gl.BindVertexArray(impl->uiVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, impl->uiVbo);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                           reinterpret_cast<void*>(offsetof(UiVertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                           reinterpret_cast<void*>(offsetof(UiVertex, u)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                           reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    impl->ensureUiIndices(1024);

    gl.GenVertexArrays(1, &impl->worldVao);
    gl.GenBuffers(1, &impl->worldVbo);
    gl.BindVertexArray(impl->worldVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, impl->worldVbo);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                           reinterpret_cast<void*>(offsetof(WorldVertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                           reinterpret_cast<void*>(offsetof(WorldVertex, nx)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldVertex),
                           reinterpret_cast<void*>(offsetof(WorldVertex, rgba)));
    gl.BindVertexArray(0);

    if (const GLenum e = gl.GetError(); e != GL_NO_ERROR) {
        error = "OpenGL set-up failed with error " + std::to_string(e) + " on " + impl->description;
        return nullptr;
    }
    return std::unique_ptr<GpuDevice>(new GpuDevice(std::move(impl)));
}

GpuDevice::GpuDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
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
void GpuDevice::resetStats() {
    impl_->stats = {};
}

bool GpuDevice::setTargetSize(int width, int height) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    if (width == d.width && height == d.height && d.fbo)
        return true;
    if (!d.fbo) {
        gl.GenFramebuffers(1, &d.fbo);
        gl.GenTextures(1, &d.colorTex);
        gl.GenRenderbuffers(1, &d.depthRb);
    }
    gl.BindTexture(GL_TEXTURE_2D, d.colorTex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.BindRenderbuffer(GL_RENDERBUFFER, d.depthRb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.colorTex, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d.depthRb);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
        return false;
    d.width = width;
    d.height = height;
    return true;
}

void GpuDevice::setAtlasSize(int width, int height) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    if (!d.atlas)
        gl.GenTextures(1, &d.atlas);
    gl.BindTexture(GL_TEXTURE_2D, d.atlas);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    d.atlasWidth = width;
    d.atlasHeight = height;
}

void GpuDevice::uploadAtlasRows(const std::uint8_t* pixels, int firstRow, int rowCount) {
    Impl& d = *impl_;
    if (!d.atlas || !pixels || rowCount <= 0 || firstRow < 0 || firstRow + rowCount > d.atlasHeight)
        return;
    d.gl.BindTexture(GL_TEXTURE_2D, d.atlas);
    d.gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    d.gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, d.atlasWidth, rowCount, GL_RED, GL_UNSIGNED_BYTE,
                       pixels + static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(d.atlasWidth));
}

void GpuDevice::beginFrame(const Color& clear) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    gl.Viewport(0, 0, d.width, d.height);
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(clear.r, clear.g, clear.b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GpuDevice::drawWorld(const Mat4& viewProjection, Vec3 lightDirection,
                          std::span<const WorldVertex> vertices) {
    if (vertices.empty())
        return;
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_BLEND);
    // Shapes are closed and the depth test sorts them, so winding does not matter.
    gl.Disable(GL_CULL_FACE);
    gl.UseProgram(d.worldProgram);
    gl.UniformMatrix4fv(d.worldViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    const Vec3 l = normalizeSafe(lightDirection);
    gl.Uniform3f(d.worldLight, l.x, l.y, l.z);
    gl.BindVertexArray(d.worldVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, d.worldVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                  GL_STREAM_DRAW);
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    gl.BindVertexArray(0);
    ++d.stats.drawCalls;
    d.stats.worldTriangles += static_cast<int>(vertices.size() / 3);
}

void GpuDevice::drawUi(std::span<const UiVertex> vertices) {
    const std::size_t quads = vertices.size() / 4;
    if (quads == 0)
        return;
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.UseProgram(d.uiProgram);
    gl.Uniform2f(d.uiScreen, static_cast<float>(d.width), static_cast<float>(d.height));
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, d.atlas);
    gl.Uniform1i(d.uiAtlas, 0);
    d.ensureUiIndices(quads);
    gl.BindVertexArray(d.uiVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 4 * sizeof(UiVertex)), vertices.data(),
                  GL_STREAM_DRAW);
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    gl.BindVertexArray(0);
    ++d.stats.drawCalls;
    d.stats.uiQuads += static_cast<int>(quads);
}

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
    if (v.width <= 0)
        return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    gl.BlitFramebuffer(0, 0, d.width, d.height, v.x, v.y, v.x + v.width, v.y + v.height, GL_COLOR_BUFFER_BIT,
                       v.width == d.width && v.height == d.height ? GL_NEAREST : GL_LINEAR);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

} // namespace engine
