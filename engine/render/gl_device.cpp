// The OpenGL 3.3 core implementation of GpuDevice. Entry points are loaded through the
// context's loader, so nothing links against a particular GL library.
#include "engine/render/gpu_device.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                   \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                                                     \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                                     \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                         \
    X(PFNGLTEXPARAMETERFVPROC, TexParameterfv)                                                               \
    X(PFNGLDRAWBUFFERPROC, DrawBuffer)                                                                       \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                                         \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)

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
uniform int uColorTexture;
out vec4 outColor;
void main() {
    if (uColorTexture == 1)
        outColor = vec4(vColor.rgb * texture(uAtlas, vUv).rgb, vColor.a);
    else
        outColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

const char* kMeshVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmission;
out vec4 vShadow;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    // The cofactor matrix carries normals through non-uniform scale; a mirroring model
    // (negative determinant) would turn them inwards.
    mat3 m = mat3(model);
    vec3 n = cross(m[1], m[2]) * aNormal.x + cross(m[2], m[0]) * aNormal.y + cross(m[0], m[1]) * aNormal.z;
    if (dot(cross(m[0], m[1]), m[2]) < 0.0) n = -n;
    vWorld = world.xyz;
    vNormal = n;
    vColor = aColor;
    vEmission = aEmission;
    vShadow = uLightViewProjection * world;
    gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmission;
in vec4 vShadow;
uniform vec3 uLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uEye;
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
out vec4 outColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

float sunShadow() {
    if (uShadows == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float texel = 1.0 / 2048.0, sum = 0.0;
    for (int i = -1; i <= 1; i += 2)
        for (int j = -1; j <= 1; j += 2)
            sum += texture(uShadowMap, vec3(p.xy + vec2(i, j) * texel * 0.75, p.z - 0.0015));
    return sum * 0.25;
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 albedo = vColor.rgb;
    vec3 glow = vEmission.rgb;
    // Windows: a grid of 2.4 m bays on the walls, each pane dark glass or lit from inside.
    if (vEmission.a > 0.5 / 255.0 && abs(n.y) < 0.5) {
        vec3 side = normalize(vec3(-n.z, 0.0, n.x));
        vec2 w = vec2(dot(vWorld, side), vWorld.y) / vec2(2.4, 3.0);
        vec2 cell = floor(w), f = fract(w);
        if (f.x > 0.22 && f.x < 0.78 && f.y > 0.3 && f.y < 0.8 && vWorld.y > 1.5) {
            float h = hash(cell + floor(vWorld.xz * 0.01) * 17.0);
            albedo = vec3(0.10, 0.13, 0.17);
            if (h > 0.55) glow += vec3(1.0, 0.82, 0.48) * (0.55 + 0.35 * h);
        }
    }
    float sun = max(dot(n, -uLight), 0.0) * sunShadow();
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 c = albedo * (ambient + uLightColor * sun) + glow;
    float d = length(vWorld - uEye) * uFogDensity;
    c = mix(c, uFogColor, 1.0 - exp(-d * d));
    outColor = vec4(c, 1.0);
}
)";

const char* kDepthFragmentShader = R"(#version 330 core
void main() {}
)";

const char* kParticleVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = uViewProjection * vec4(aPos, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

const char* kParticleFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
    if (a <= 0.003) discard;
    outColor = vec4(vColor.rgb, a);
}
)";

const char* kScreenVertexShader = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kAberrationFragmentShader = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uImage;
uniform float uStrength;
out vec4 outColor;
void main() {
    vec2 d = (vUv - 0.5) * uStrength;
    outColor = vec4(texture(uImage, vUv + d).r, texture(uImage, vUv).g, texture(uImage, vUv - d).b, 1.0);
}
)";

struct MeshVertex {
    float x, y, z, nx, ny, nz;
};

constexpr float kPi = 3.14159265358979f;

void addQuad(std::vector<MeshVertex>& v, const Vec3 (&c)[4], Vec3 n) {
    for (int i : {0, 1, 2, 0, 2, 3})
        v.push_back({c[i].x, c[i].y, c[i].z, n.x, n.y, n.z});
}

// The unit meshes, one after the other, with where each starts and how many vertices it has.
std::vector<MeshVertex> buildUnitMeshes(int (&first)[kMeshKindCount], int (&count)[kMeshKindCount]) {
    std::vector<MeshVertex> v;
    auto begin = [&](MeshKind k) { first[static_cast<int>(k)] = static_cast<int>(v.size()); };
    auto end = [&](MeshKind k) {
        count[static_cast<int>(k)] = static_cast<int>(v.size()) - first[static_cast<int>(k)];
    };
    const float h = 0.5f;
    begin(MeshKind::Box);
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 n = axes[a] * sign;
            const Vec3 u = axes[(a + 1) % 3] * h, w = axes[(a + 2) % 3] * h * sign;
            const Vec3 c = n * h;
            addQuad(v, {c - u - w, c + u - w, c + u + w, c - u + w}, n);
        }
    end(MeshKind::Box);

    constexpr int kSides = 20, kStacks = 12;
    begin(MeshKind::Sphere);
    auto onSphere = [&](int stack, int side) {
        const float phi = kPi * static_cast<float>(stack) / kStacks - kPi * 0.5f;
        const float theta = 2.0f * kPi * static_cast<float>(side) / kSides;
        return Vec3(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
    };
    for (int st = 0; st < kStacks; ++st)
        for (int s = 0; s < kSides; ++s) {
            const Vec3 c[4] = {onSphere(st, s), onSphere(st + 1, s), onSphere(st + 1, s + 1),
                               onSphere(st, s + 1)};
            for (int i : {0, 1, 2, 0, 2, 3})
                v.push_back({c[i].x * h, c[i].y * h, c[i].z * h, c[i].x, c[i].y, c[i].z});
        }
    end(MeshKind::Sphere);

    begin(MeshKind::Cylinder);
    for (int s = 0; s < kSides; ++s) {
        const float a0 = 2.0f * kPi * static_cast<float>(s) / kSides;
        const float a1 = 2.0f * kPi * static_cast<float>(s + 1) / kSides;
        const Vec3 r0{std::cos(a0), 0.0f, std::sin(a0)}, r1{std::cos(a1), 0.0f, std::sin(a1)};
        const Vec3 b0 = r0 * h - Vec3(0, h, 0), b1 = r1 * h - Vec3(0, h, 0);
        const Vec3 t0 = r0 * h + Vec3(0, h, 0), t1 = r1 * h + Vec3(0, h, 0);
        for (auto [p, n] : {std::pair{b0, r0}, {t0, r0}, {t1, r1}, {b0, r0}, {t1, r1}, {b1, r1}})
            v.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
        for (const Vec3& p : {Vec3(0, h, 0), t1, t0})
            v.push_back({p.x, p.y, p.z, 0, 1, 0});
        for (const Vec3& p : {Vec3(0, -h, 0), b0, b1})
            v.push_back({p.x, p.y, p.z, 0, -1, 0});
    }
    end(MeshKind::Cylinder);

    begin(MeshKind::Plane);
    addQuad(v, {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}}, {0, 1, 0});
    end(MeshKind::Plane);

    begin(MeshKind::Wedge);
    const Vec3 a{-h, 0, -h}, b{h, 0, -h}, c{-h, 0, h}, up{0, h, 0};
    auto triangle = [&](Vec3 p, Vec3 q, Vec3 r, Vec3 n) {
        for (const Vec3& x : {p, q, r})
            v.push_back({x.x, x.y, x.z, n.x, n.y, n.z});
    };
    triangle(a + up, c + up, b + up, {0, 1, 0});
    triangle(a - up, b - up, c - up, {0, -1, 0});
    addQuad(v, {a - up, a + up, b + up, b - up}, {0, 0, -1});
    addQuad(v, {c - up, c + up, a + up, a - up}, {-1, 0, 0});
    addQuad(v, {b - up, b + up, c + up, c - up}, glm::normalize(Vec3(1, 0, 1)));
    end(MeshKind::Wedge);
    return v;
}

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

    GLuint uiProgram = 0, meshProgram = 0, depthProgram = 0, particleProgram = 0, aberrationProgram = 0;
    GLint uiScreen = -1, uiAtlas = -1, uiColorTexture = -1;
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    std::vector<Target> targets; // by id; a released one has no fbo
    struct {
        GLint viewProjection = -1, lightViewProjection = -1, light = -1, lightColor = -1, sky = -1,
              ground = -1, fogColor = -1, fogDensity = -1, eye = -1, shadows = -1, shadowMap = -1;
    } mesh;
    GLint depthViewProjection = -1, particleViewProjection = -1, aberrationImage = -1,
          aberrationStrength = -1;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLuint meshVao = 0, meshVbo = 0, instanceVbo = 0;
    GLuint particleVao = 0, particleVbo = 0, screenVao = 0;
    int meshFirst[kMeshKindCount] = {}, meshCount[kMeshKindCount] = {};
    std::size_t uiIndexQuads = 0;

    GLuint shadowFbo = 0, shadowTex = 0;
    static constexpr int kShadowSize = 2048;
    // A copy of the target that screen effects read while writing the target.
    GLuint scratchFbo = 0, scratchTex = 0;

    GLuint atlas = 0;
    int atlasWidth = 0, atlasHeight = 0;

    GLuint fbo = 0, colorTex = 0, depthRb = 0;
    int width = 0, height = 0;

    ~Impl() {
        if (!gl.DeleteProgram)
            return;
        for (GLuint p : {uiProgram, meshProgram, depthProgram, particleProgram, aberrationProgram})
            gl.DeleteProgram(p);
        const GLuint vaos[] = {uiVao, meshVao, particleVao, screenVao};
        gl.DeleteVertexArrays(4, vaos);
        const GLuint buffers[] = {uiVbo, uiIbo, meshVbo, instanceVbo, particleVbo};
        gl.DeleteBuffers(5, buffers);
        const GLuint textures[] = {atlas, colorTex, shadowTex, scratchTex};
        gl.DeleteTextures(4, textures);
        const GLuint fbos[] = {fbo, shadowFbo, scratchFbo};
        gl.DeleteFramebuffers(3, fbos);
        for (const Target& t : targets) {
            gl.DeleteFramebuffers(1, &t.fbo);
            gl.DeleteTextures(1, &t.color);
            gl.DeleteRenderbuffers(1, &t.depth);
        }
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

    void drawInstanced(std::span<const MeshInstance> instances, const int (&counts)[kMeshKindCount]);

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
    Impl& d = *impl;
    d.meshProgram = d.link(kMeshVertexShader, kMeshFragmentShader, error);
    d.depthProgram = d.meshProgram ? d.link(kMeshVertexShader, kDepthFragmentShader, error) : 0;
    d.particleProgram = d.depthProgram ? d.link(kParticleVertexShader, kParticleFragmentShader, error) : 0;
    d.aberrationProgram =
        d.particleProgram ? d.link(kScreenVertexShader, kAberrationFragmentShader, error) : 0;
    if (!d.aberrationProgram)
        return nullptr;
    d.uiScreen = gl.GetUniformLocation(d.uiProgram, "uScreen");
    d.uiAtlas = gl.GetUniformLocation(d.uiProgram, "uAtlas");
    d.uiColorTexture = gl.GetUniformLocation(d.uiProgram, "uColorTexture");
    auto meshUniform = [&](const char* name) { return gl.GetUniformLocation(d.meshProgram, name); };
    d.mesh.viewProjection = meshUniform("uViewProjection");
    d.mesh.lightViewProjection = meshUniform("uLightViewProjection");
    d.mesh.light = meshUniform("uLight");
    d.mesh.lightColor = meshUniform("uLightColor");
    d.mesh.sky = meshUniform("uSky");
    d.mesh.ground = meshUniform("uGround");
    d.mesh.fogColor = meshUniform("uFogColor");
    d.mesh.fogDensity = meshUniform("uFogDensity");
    d.mesh.eye = meshUniform("uEye");
    d.mesh.shadows = meshUniform("uShadows");
    d.mesh.shadowMap = meshUniform("uShadowMap");
    d.depthViewProjection = gl.GetUniformLocation(d.depthProgram, "uViewProjection");
    d.particleViewProjection = gl.GetUniformLocation(d.particleProgram, "uViewProjection");
    d.aberrationImage = gl.GetUniformLocation(d.aberrationProgram, "uImage");
    d.aberrationStrength = gl.GetUniformLocation(d.aberrationProgram, "uStrength");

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

    // The unit meshes per vertex; model matrix, colour and emission per instance.
    const std::vector<MeshVertex> meshes = buildUnitMeshes(d.meshFirst, d.meshCount);
    gl.GenVertexArrays(1, &d.meshVao);
    gl.GenBuffers(1, &d.meshVbo);
    gl.GenBuffers(1, &d.instanceVbo);
    gl.BindVertexArray(d.meshVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, d.meshVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshes.size() * sizeof(MeshVertex)), meshes.data(),
                  GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                           reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    for (GLuint a = 2; a <= 7; ++a) {
        gl.EnableVertexAttribArray(a);
        gl.VertexAttribDivisor(a, 1);
    }

    gl.GenVertexArrays(1, &d.particleVao);
    gl.GenBuffers(1, &d.particleVbo);
    gl.BindVertexArray(d.particleVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, d.particleVbo);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                           reinterpret_cast<void*>(offsetof(ParticleVertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                           reinterpret_cast<void*>(offsetof(ParticleVertex, u)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex),
                           reinterpret_cast<void*>(offsetof(ParticleVertex, rgba)));
    gl.GenVertexArrays(1, &d.screenVao);
    gl.BindVertexArray(0);

    // The sun's depth, compared in the lookup (hardware filtering of the comparison).
    gl.GenTextures(1, &d.shadowTex);
    gl.BindTexture(GL_TEXTURE_2D, d.shadowTex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Impl::kShadowSize, Impl::kShadowSize, 0,
                  GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl.GenFramebuffers(1, &d.shadowFbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, d.shadowTex, 0);
    gl.DrawBuffer(GL_NONE);
    gl.ReadBuffer(GL_NONE);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.DeleteFramebuffers(1, &d.shadowFbo);
        d.shadowFbo = 0; // drawn without shadows
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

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
    if (!d.scratchFbo) {
        gl.GenFramebuffers(1, &d.scratchFbo);
        gl.GenTextures(1, &d.scratchTex);
    }
    gl.BindTexture(GL_TEXTURE_2D, d.scratchTex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.scratchFbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.scratchTex, 0);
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

namespace {

void setMatrix(Gl& gl, GLint at, const Mat4& m) {
    gl.UniformMatrix4fv(at, 1, GL_FALSE, &m[0][0]);
}
void setColor(Gl& gl, GLint at, const Color& c) {
    gl.Uniform3f(at, c.r, c.g, c.b);
}

} // namespace

void GpuDevice::Impl::drawInstanced(std::span<const MeshInstance> instances,
                                    const int (&counts)[kMeshKindCount]) {
    gl.BindVertexArray(meshVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size_bytes()), instances.data(),
                  GL_STREAM_DRAW);
    std::size_t first = 0;
    for (int k = 0; k < kMeshKindCount; ++k) {
        const int n = counts[k];
        if (n <= 0 || first + static_cast<std::size_t>(n) > instances.size())
            continue;
        // No base instance in 3.3: the per-instance attributes start at this kind's share.
        const std::size_t base = first * sizeof(MeshInstance);
        for (GLuint c = 0; c < 4; ++c)
            gl.VertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                   reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
        gl.VertexAttribPointer(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshInstance),
                               reinterpret_cast<void*>(base + offsetof(MeshInstance, rgba)));
        gl.VertexAttribPointer(7, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshInstance),
                               reinterpret_cast<void*>(base + offsetof(MeshInstance, emission)));
        gl.DrawArraysInstanced(GL_TRIANGLES, meshFirst[k], meshCount[k], n);
        ++stats.drawCalls;
        stats.worldTriangles += meshCount[k] / 3 * n;
        first += static_cast<std::size_t>(n);
    }
    gl.BindVertexArray(0);
}

void GpuDevice::drawShadowMap(const Mat4& lightViewProjection, std::span<const MeshInstance> instances,
                              const int (&counts)[kMeshKindCount]) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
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
    gl.PolygonOffset(2.0f, 4.0f);
    gl.UseProgram(d.depthProgram);
    setMatrix(gl, d.depthViewProjection, lightViewProjection);
    d.drawInstanced(instances, counts);
    gl.Disable(GL_POLYGON_OFFSET_FILL);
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
    const Vec3 l = normalizeSafe(lighting.lightDirection);
    gl.Uniform3f(d.mesh.light, l.x, l.y, l.z);
    setColor(gl, d.mesh.lightColor, lighting.lightColor);
    setColor(gl, d.mesh.sky, lighting.skyAmbient);
    setColor(gl, d.mesh.ground, lighting.groundAmbient);
    setColor(gl, d.mesh.fogColor, lighting.fogColor);
    gl.Uniform1f(d.mesh.fogDensity,
                 std::isfinite(lighting.fogDensity) ? std::max(0.0f, lighting.fogDensity) : 0.0f);
    gl.Uniform3f(d.mesh.eye, lighting.eye.x, lighting.eye.y, lighting.eye.z);
    const bool shadows = lighting.shadows && d.shadowFbo;
    gl.Uniform1i(d.mesh.shadows, shadows ? 1 : 0);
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
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl.UseProgram(d.particleProgram);
    setMatrix(gl, d.particleViewProjection, viewProjection);
    gl.BindVertexArray(d.particleVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, d.particleVbo);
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
    if (!(intensity > 0.0f))
        return;
    Impl& d = *impl_;
    Gl& gl = d.gl;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, d.scratchFbo);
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
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    ++d.stats.drawCalls;
}

int GpuDevice::createRenderTarget(int width, int height) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return -1;
    Impl::Target t;
    t.width = width;
    t.height = height;
    gl.GenTextures(1, &t.color);
    gl.BindTexture(GL_TEXTURE_2D, t.color);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.GenRenderbuffers(1, &t.depth);
    gl.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.GenFramebuffers(1, &t.fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    if (!complete) {
        gl.DeleteFramebuffers(1, &t.fbo);
        gl.DeleteTextures(1, &t.color);
        gl.DeleteRenderbuffers(1, &t.depth);
        return -1;
    }
    for (std::size_t i = 0; i < d.targets.size(); ++i)
        if (!d.targets[i].fbo) {
            d.targets[i] = t;
            return static_cast<int>(i);
        }
    d.targets.push_back(t);
    return static_cast<int>(d.targets.size() - 1);
}

void GpuDevice::releaseRenderTarget(int id) {
    Impl& d = *impl_;
    if (id < 0 || static_cast<std::size_t>(id) >= d.targets.size() ||
        !d.targets[static_cast<std::size_t>(id)].fbo)
        return;
    Impl::Target& t = d.targets[static_cast<std::size_t>(id)];
    d.gl.DeleteFramebuffers(1, &t.fbo);
    d.gl.DeleteTextures(1, &t.color);
    d.gl.DeleteRenderbuffers(1, &t.depth);
    t = Impl::Target{};
}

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

void GpuDevice::drawUi(std::span<const UiVertex> vertices, int renderTarget) {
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
