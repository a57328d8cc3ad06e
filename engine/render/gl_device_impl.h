// The OpenGL device's inner state, shared by the .cpp files of the GL backend: the device and
// its draw calls (gl_device.cpp), its shader programs (gl_shaders.cpp), its buffers, textures
// and render targets (gl_buffers.cpp). Private to engine/render: only those files include it,
// since it brings the GL header.
#pragma once

#include "engine/render/gpu_device.h"

#include <GL/glcorearb.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Holds the table of GL functions and every GL object and uniform location of the device. One
// macro list feeds both the members of Gl and its loader, so the two cannot drift apart.
// GpuDevice::create fills the table first, then has Impl build its programs, vertex arrays and
// shadow map, all of which call through that table. Afterwards the draw calls read these handles
// and sizes and add to the shared statistics. Handles start at 0 and uniform locations at -1,
// values that GL treats as no object and no uniform.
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

// The GL entry points the device uses, loaded through the context's loader.
struct Gl {
// Turns each list entry into a typed pointer, for instance PFNGLCLEARPROC Clear = nullptr. Calling
// one before load has succeeded is a call through null.
#define KARVOSSA_GL_MEMBER(type, name) type name = nullptr;
    KARVOSSA_GL_FUNCTIONS(KARVOSSA_GL_MEMBER)
#undef KARVOSSA_GL_MEMBER

    // The name of the first entry point that is missing, or null when all are there.
    const char* load(GpuDevice::ProcLoader loader) {
// Builds the real name by joining strings, so the entry Clear asks the loader for glClear. An
// entry must therefore be spelled exactly as in GL, without the prefix.
#define KARVOSSA_GL_LOAD(type, name)                                                                         \
    name = reinterpret_cast<type>(loader("gl" #name));                                                       \
    if (!name)                                                                                               \
        return "gl" #name;
        // Expands to one lookup and test per entry, in list order. At the first failure the
        // earlier pointers are set and the later ones still null, so the caller has to discard the
        // table.
        KARVOSSA_GL_FUNCTIONS(KARVOSSA_GL_LOAD)
#undef KARVOSSA_GL_LOAD
        return nullptr;
    }
};

// Owned by GpuDevice through a unique_ptr. The handles are plain numbers, so copying this struct
// would leave two owners of the same GL objects.
struct GpuDevice::Impl {
    // Needs the context it was loaded from to be current whenever it is used.
    Gl gl;
    // Version and renderer as one text. create fills it before checking the version, so that its
    // error messages can quote it.
    std::string description;
    DrawStats stats;

    // Each is 0 until buildPrograms links it. The mesh and depth programs share one vertex shader,
    // which lets drawInstanced feed both with the same attributes.
    GLuint uiProgram = 0, meshProgram = 0, depthProgram = 0, particleProgram = 0, aberrationProgram = 0;
    // A location belongs to the program it was queried from and means nothing in another. Setting
    // a uniform at -1 is silently ignored by GL.
    GLint uiScreen = -1, uiAtlas = -1, uiColorTexture = -1;
    // An off-screen picture that beginRenderTarget draws into and drawUi can then show as a
    // texture.
    struct Target {
        // fbo doubles as the mark of a live target: beginRenderTarget and drawUi test it before
        // using the rest.
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    // The id is the index, so removing an element would shift the ids of those behind it. Check
    // both the range and fbo before use, as an id may outlive its target.
    std::vector<Target> targets; // by id; a released one has no fbo
    // Locations in meshProgram only. The member names match the shader's uniforms without their
    // leading u, and drawMeshes sets all of them on each call.
    struct {
        GLint viewProjection = -1, lightViewProjection = -1, light = -1, lightColor = -1, sky = -1,
              ground = -1, fogColor = -1, fogDensity = -1, eye = -1, shadows = -1, shadowMap = -1;
    } mesh;
    // These belong to three different programs: depth, particle and aberration.
    GLint depthViewProjection = -1, particleViewProjection = -1, aberrationImage = -1,
          aberrationStrength = -1;
    // drawUi refills the vertex buffer on each call, while the indices are kept and reused between
    // calls through ensureUiIndices.
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    // instanceVbo is replaced on every drawInstanced, which also points attributes 2 to 7 into it
    // again for each mesh kind.
    GLuint meshVao = 0, meshVbo = 0, instanceVbo = 0;
    // screenVao serves the full-screen pass, whose shader reads no attributes.
    GLuint particleVao = 0, particleVbo = 0, screenVao = 0;
    // The range of each mesh kind, counted in vertices rather than triangles or bytes. The index
    // has to follow the same order of kinds as the counts handed to drawInstanced.
    int meshFirst[kMeshKindCount] = {}, meshCount[kMeshKindCount] = {};
    std::size_t uiIndexQuads = 0;

    // While shadowFbo is 0 the device works without shadows: drawShadowMap returns at once and
    // drawMeshes tells the shader to treat everything as lit.
    GLuint shadowFbo = 0, shadowTex = 0;
    // The mesh fragment shader repeats this size as the literal 2048 when it works out a texel, so
    // the two have to change together.
    static constexpr int kShadowSize = 2048;
    // A copy of the target that screen effects read while writing the target.
    GLuint scratchFbo = 0, scratchTex = 0;

    // The interface shader reads only the red channel of this texture, as coverage.
    GLuint atlas = 0;
    int atlasWidth = 0, atlasHeight = 0;

    // The main target. beginFrame, endRenderTarget and the end of drawShadowMap all bind this
    // framebuffer, and present and readPixels read from it.
    GLuint fbo = 0, colorTex = 0, depthRb = 0;
    // The size of the main target in pixels, independent of the window. The viewport, the
    // interface's coordinates, the scratch copy and the readPixels buffer all follow it, so it
    // must match the attachments of fbo.
    int width = 0, height = 0;

    // GL objects are not freed by their handles going out of scope, so they need a destructor. It
    // also runs when create fails, and then the Gl table may be entirely null.
    ~Impl();

    // Shader programs and where their uniforms are (gl_shaders.cpp).
    bool buildPrograms(std::string& error);
    // Returns 0 on failure with the compiler's log in error; otherwise the caller owns the shader
    // and has to delete it.
    GLuint compile(GLenum kind, const char* source, std::string& error);
    // Compiles both stages and returns the linked program, or 0 with error filled. No shader
    // object is left for the caller to delete.
    GLuint link(const char* vs, const char* fs, std::string& error);

    // Vertex arrays of the interface, the unit meshes and particles, and the sun's shadow map
    // (gl_buffers.cpp).
    void createVertexArrays();
    // Returns nothing, so create notices trouble through GetError, and users of the map test
    // shadowFbo.
    void createShadowMap();
    // drawUi calls this before drawing because it reads six 32-bit indices a quad, and the index
    // buffer has to reach that far.
    void ensureUiIndices(std::size_t quads);

    // The caller binds the framebuffer, the program and its uniforms first. The sum of counts
    // should equal the number of instances, which are grouped by kind.
    void drawInstanced(std::span<const MeshInstance> instances, const int (&counts)[kMeshKindCount]);
};

} // namespace engine
