// The GL device's shader programs: the interface, the lit and fogged meshes with the sun's
// shadow, their depth for the shadow map, particles and the chromatic aberration pass.
#include "engine/render/gl_device_impl.h"

namespace engine {

namespace {

// Builds the device's five GL programs from source text held in the program itself. buildPrograms
// passes pairs of these strings to link, which compiles both stages through compile, and then
// looks up the uniform locations the draw calls use. Attribute locations are fixed in the shader
// text, so they have to agree with the vertex layouts set up on the C++ side. A failure anywhere
// comes back as 0 with the GL log in error, and makes buildPrograms return false.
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

// With uColorTexture at 1 the texture gives colour only and its alpha is ignored. Otherwise its
// red channel scales the alpha: a vertex alpha of 0.8 over a texel of 0.5 gives 0.4.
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

// The normal is left unnormalised for the fragment stage. For a model stretched by 2 along x, the
// cofactors turn the normal (1, 1, 0) into (1, 2, 0), away from the stretched axis, as a slanted
// face needs; the plain matrix would give (2, 1, 0).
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

// Empty because depth is written without any help from the shader. Paired with the mesh vertex
// shader, so shadows use the same model transform as the visible meshes.
const char* kDepthFragmentShader = R"(#version 330 core
void main() {}
)";

// Positions arrive in world space, with the corners of each particle already placed by the caller.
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

// Cuts a soft disc out of the quad: full alpha up to radius 0.55, half at 0.775, none from 1.0 on,
// so the corners vanish. The discard limit lies below one step of an 8-bit channel, 1/255.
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

// Vertex ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole
// screen once clipped. On the visible part vUv runs from 0 to 1.
const char* kScreenVertexShader = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The shift grows from nothing at the centre: with a strength of 0.02, a pixel at the right edge
// reads red 0.01 further out and blue 0.01 further in. Green stays put.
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

} // namespace

GLuint GpuDevice::Impl::compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = gl.CreateShader(kind);
    gl.ShaderSource(s, 1, &source, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The zero fill keeps the log a valid string even if GL writes nothing; a longer log is
        // cut to fit.
        char log[1024] = {};
        gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("a shader does not compile: ") + log;
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

GLuint GpuDevice::Impl::link(const char* vs, const char* fs, std::string& error) {
    const GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v)
        return 0;
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        // The vertex shader already compiled would otherwise be leaked.
        gl.DeleteShader(v);
        return 0;
    }
    GLuint p = gl.CreateProgram();
    gl.AttachShader(p, v);
    gl.AttachShader(p, f);
    gl.LinkProgram(p);
    // Deleting an attached shader only marks it: GL frees it together with the program, so the
    // program stays usable and no separate handles need tracking.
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

// Programs linked before a failure stay in their members, to be dealt with when the Impl is
// destroyed.
bool GpuDevice::Impl::buildPrograms(std::string& error) {
    uiProgram = link(kUiVertexShader, kUiFragmentShader, error);
    if (!uiProgram)
        return false;
    meshProgram = link(kMeshVertexShader, kMeshFragmentShader, error);
    // Each link runs only if the one before it succeeded, so one test at the end covers all four.
    // It also keeps the first failure's message from being overwritten.
    depthProgram = meshProgram ? link(kMeshVertexShader, kDepthFragmentShader, error) : 0;
    particleProgram = depthProgram ? link(kParticleVertexShader, kParticleFragmentShader, error) : 0;
    aberrationProgram = particleProgram ? link(kScreenVertexShader, kAberrationFragmentShader, error) : 0;
    if (!aberrationProgram)
        return false;
    // A name that is misspelt, or a uniform the compiler removed as unused, yields -1 without any
    // error, so names here must match the shader text exactly.
    uiScreen = gl.GetUniformLocation(uiProgram, "uScreen");
    uiAtlas = gl.GetUniformLocation(uiProgram, "uAtlas");
    uiColorTexture = gl.GetUniformLocation(uiProgram, "uColorTexture");
    auto meshUniform = [&](const char* name) { return gl.GetUniformLocation(meshProgram, name); };
    mesh.viewProjection = meshUniform("uViewProjection");
    mesh.lightViewProjection = meshUniform("uLightViewProjection");
    mesh.light = meshUniform("uLight");
    mesh.lightColor = meshUniform("uLightColor");
    mesh.sky = meshUniform("uSky");
    mesh.ground = meshUniform("uGround");
    mesh.fogColor = meshUniform("uFogColor");
    mesh.fogDensity = meshUniform("uFogDensity");
    mesh.eye = meshUniform("uEye");
    mesh.shadows = meshUniform("uShadows");
    mesh.shadowMap = meshUniform("uShadowMap");
    // In this program the uniform receives the light's matrix instead of the camera's. It is
    // looked up separately because the same name may have another location in each program.
    depthViewProjection = gl.GetUniformLocation(depthProgram, "uViewProjection");
    particleViewProjection = gl.GetUniformLocation(particleProgram, "uViewProjection");
    aberrationImage = gl.GetUniformLocation(aberrationProgram, "uImage");
    aberrationStrength = gl.GetUniformLocation(aberrationProgram, "uStrength");
    return true;
}

} // namespace engine
