// The GL device's buffers and textures: the vertex arrays of the interface, the unit meshes
// and particles, the sun's shadow map, the frame's target, the glyph atlas and render targets.
#include "engine/render/gl_device_impl.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace engine {

namespace {

// Interleaved position and normal, 24 bytes. The attribute pointers of meshVao in
// createVertexArrays follow this layout, so the two must change together.
struct MeshVertex {
    float x, y, z, nx, ny, nz;
};

constexpr float kPi = 3.14159265358979f;

// Writes the quad as two triangles sharing the diagonal from corner 0 to corner 2, six separate
// vertices in all. Corners must run counter-clockwise as seen from the side n points to, which
// makes them front faces under GL's default winding.
void addQuad(std::vector<MeshVertex>& v, const Vec3 (&c)[4], Vec3 n) {
    for (int i : {0, 1, 2, 0, 2, 3})
        v.push_back({c[i].x, c[i].y, c[i].z, n.x, n.y, n.z});
}

// The unit meshes, one after the other, with where each starts and how many vertices it has.
std::vector<MeshVertex> buildUnitMeshes(int (&first)[kMeshKindCount], int (&count)[kMeshKindCount]) {
    // All shapes share one array, and begin and end must bracket each one without overlap, since
    // count is the growth since first. The box has 36 vertices, the sphere 1440, the cylinder 240,
    // the plane 6 and the wedge 24, so the sphere starts at 36 and the cylinder at 1476.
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
            // u and w are the other two axes in cyclic order, so u × w points along n. The sign on
            // w keeps that true for the negative faces: for n = -X, u is along +Y and w along -Z,
            // and their cross product is along -X.
            const Vec3 u = axes[(a + 1) % 3] * h, w = axes[(a + 2) % 3] * h * sign;
            const Vec3 c = n * h;
            addQuad(v, {c - u - w, c + u - w, c + u + w, c - u + w}, n);
        }
    end(MeshKind::Box);

    constexpr int kSides = 20, kStacks = 12;
    begin(MeshKind::Sphere);
    // A point on the sphere of radius 1, which doubles as its normal; positions are scaled by h to
    // radius 0.5. Stack 0 is the south pole, and a step is 15 degrees up or 18 degrees around.
    auto onSphere = [&](int stack, int side) {
        const float phi = kPi * static_cast<float>(stack) / kStacks - kPi * 0.5f;
        const float theta = 2.0f * kPi * static_cast<float>(side) / kSides;
        return Vec3(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
    };
    for (int st = 0; st < kStacks; ++st)
        for (int s = 0; s < kSides; ++s) {
            const Vec3 c[4] = {onSphere(st, s), onSphere(st + 1, s), onSphere(st + 1, s + 1),
                               onSphere(st, s + 1)};
            // In the first and last stacks two of the corners meet at a pole, so one of the two
            // triangles has practically no area.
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
        // Side vertices take the radial normal of their own edge, so neighbouring segments shade
        // smoothly. The caps below repeat the rim points with a vertical normal, which keeps the
        // rim a hard edge.
        for (auto [p, n] : {std::pair{b0, r0}, {t0, r0}, {t1, r1}, {b0, r0}, {t1, r1}, {b1, r1}})
            v.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
        // The two cap fans run in opposite directions, t1 before t0 here and b0 before b1 below,
        // so that both face outwards.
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
    // A right-angled triangle in the XZ plane, with the right angle at a, extruded over the full
    // height: half of the unit box, cut along the diagonal from b to c. The slanted side's normal
    // is scaled to length 1, about (0.707, 0, 0.707).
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

GpuDevice::Impl::~Impl() {
    // A null function pointer means there is no GL to call. Otherwise the context must be current.
    // GL ignores the name 0 in delete calls, so a shadowFbo given up by createShadowMap needs no
    // test.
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

// Makes the index buffer hold at least this many quads; it never shrinks. The pattern does not
// depend on the vertices, so it is uploaded only on growth. Capacity doubles: from 1024, a request
// for 3000 tries 2048 and settles on 4096.
void GpuDevice::Impl::ensureUiIndices(std::size_t quads) {
    if (quads <= uiIndexQuads)
        return;
    std::size_t n = std::max<std::size_t>(uiIndexQuads * 2, 1024);
    while (n < quads)
        n *= 2;
    std::vector<GLuint> indices(n * 6);
    for (std::size_t q = 0; q < n; ++q) {
        // Quad 2 owns vertices 8 to 11 and gets the indices 8, 9, 10, 8, 10, 11, so vertices must
        // be supplied four per quad, in order around it.
        const auto b = static_cast<GLuint>(q * 4);
        const GLuint pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        std::memcpy(&indices[q * 6], pattern, sizeof pattern);
    }
    // The element buffer binding is part of the bound vertex array, so uiVao comes first;
    // otherwise uiIbo would be attached to whichever array was bound. uiVao is left bound on
    // return.
    gl.BindVertexArray(uiVao);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                  indices.data(), GL_STATIC_DRAW);
    uiIndexQuads = n;
}

// Records in each vertex array where its attributes come from. VertexAttribPointer captures the
// buffer bound to GL_ARRAY_BUFFER at that moment, so each buffer is bound before its pointers are
// set. uiVbo, instanceVbo and particleVbo get no storage here and need it before they are drawn
// from.
void GpuDevice::Impl::createVertexArrays() {
    gl.GenVertexArrays(1, &uiVao);
    gl.GenBuffers(1, &uiVbo);
    gl.GenBuffers(1, &uiIbo);
    gl.BindVertexArray(uiVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, uiVbo);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                           reinterpret_cast<void*>(offsetof(UiVertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                           reinterpret_cast<void*>(offsetof(UiVertex, u)));
    gl.EnableVertexAttribArray(2);
    // GL_TRUE normalizes the colour bytes, so 0 to 255 reaches the shader as 0.0 to 1.0.
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                           reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    ensureUiIndices(1024);

    // The unit meshes per vertex; model matrix, colour and emission per instance.
    const std::vector<MeshVertex> meshes = buildUnitMeshes(meshFirst, meshCount);
    gl.GenVertexArrays(1, &meshVao);
    gl.GenBuffers(1, &meshVbo);
    gl.GenBuffers(1, &instanceVbo);
    gl.BindVertexArray(meshVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, meshVbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshes.size() * sizeof(MeshVertex)), meshes.data(),
                  GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                           reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    // A mat4 takes four attribute slots, which with colour and emission makes six, 2 to 7. Divisor
    // 1 advances them once per instance instead of once per vertex. Their pointers are not set
    // here, so instanceVbo must be bound and the pointers given, with meshVao bound, before
    // drawing.
    for (GLuint a = 2; a <= 7; ++a) {
        gl.EnableVertexAttribArray(a);
        gl.VertexAttribDivisor(a, 1);
    }

    gl.GenVertexArrays(1, &particleVao);
    gl.GenBuffers(1, &particleVbo);
    gl.BindVertexArray(particleVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, particleVbo);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                           reinterpret_cast<void*>(offsetof(ParticleVertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                           reinterpret_cast<void*>(offsetof(ParticleVertex, u)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex),
                           reinterpret_cast<void*>(offsetof(ParticleVertex, rgba)));
    // Has no attributes: a core profile needs some vertex array bound for a draw call, even when
    // the shader makes up the positions itself.
    gl.GenVertexArrays(1, &screenVao);
    gl.BindVertexArray(0);
}

void GpuDevice::Impl::createShadowMap() {
    // The sun's depth, compared in the lookup (hardware filtering of the comparison).
    gl.GenTextures(1, &shadowTex);
    gl.BindTexture(GL_TEXTURE_2D, shadowTex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Impl::kShadowSize, Impl::kShadowSize, 0,
                  GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup takes a reference depth and gives 1 where it is no greater than
    // the stored depth (lit) and 0 where it is farther from the sun.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl.GenFramebuffers(1, &shadowFbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // Only depth is attached. Without these two calls the framebuffer would still name a colour
    // buffer it does not have, which some GL versions count as incomplete. Both settings belong to
    // the framebuffer bound now.
    gl.DrawBuffer(GL_NONE);
    gl.ReadBuffer(GL_NONE);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.DeleteFramebuffers(1, &shadowFbo);
        shadowFbo = 0; // drawn without shadows
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GpuDevice::setTargetSize(int width, int height) {
    Impl& d = *impl_;
    Gl& gl = d.gl;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    // The size is recorded only after a complete framebuffer was made, and the fbo test makes the
    // first call go through whatever the stored size is.
    if (width == d.width && height == d.height && d.fbo)
        return true;
    if (!d.fbo) {
        gl.GenFramebuffers(1, &d.fbo);
        gl.GenTextures(1, &d.colorTex);
        gl.GenRenderbuffers(1, &d.depthRb);
    }
    // The objects are generated once and only their storage is replaced, so their names stay the
    // same across resizes. The old contents are lost.
    gl.BindTexture(GL_TEXTURE_2D, d.colorTex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.BindRenderbuffer(GL_RENDERBUFFER, d.depthRb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.colorTex, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d.depthRb);
    // The status is that of the framebuffer bound now, so it must be read before the scratch one
    // is bound below.
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The scratch target is a colour-only twin of the same size. It has no depth attachment, so
    // depth testing has no effect while drawing into it.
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
    // One byte per texel, matching the rows of Atlas. Passing no data leaves the contents
    // undefined until uploadAtlasRows fills them, so the whole atlas has to be sent after this
    // call. Linear filtering blends neighbouring texels, which is why allocate keeps a gap between
    // bitmaps.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    d.atlasWidth = width;
    d.atlasHeight = height;
}

// Takes the range reported by Atlas::takeDirtyRows. pixels is the start of the whole image, not of
// the first dirty row, and its rows must be exactly atlasWidth bytes long. A range that leaves the
// texture is ignored as a whole.
void GpuDevice::uploadAtlasRows(const std::uint8_t* pixels, int firstRow, int rowCount) {
    Impl& d = *impl_;
    if (!d.atlas || !pixels || rowCount <= 0 || firstRow < 0 || firstRow + rowCount > d.atlasHeight)
        return;
    d.gl.BindTexture(GL_TEXTURE_2D, d.atlas);
    // GL assumes by default that rows start at multiples of 4 bytes; with a width such as 1022 it
    // would skip 2 bytes per row and slant the image.
    d.gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    d.gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, d.atlasWidth, rowCount, GL_RED, GL_UNSIGNED_BYTE,
                       pixels + static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(d.atlasWidth));
}

// Returns an index into targets as the id, or -1 when the size is out of range or the framebuffer
// is incomplete.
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
    // Goes back to the frame's own target, not to framebuffer 0, so drawing to it can continue
    // after a target is made.
    gl.BindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    if (!complete) {
        gl.DeleteFramebuffers(1, &t.fbo);
        gl.DeleteTextures(1, &t.color);
        gl.DeleteRenderbuffers(1, &t.depth);
        return -1;
    }
    // An fbo of 0 marks a free slot, and the first one is reused: with ids 0, 1 and 2 in use,
    // releasing 1 makes the next call return 1. Holders must therefore drop an id once it is
    // released, since it may come to name another target.
    for (std::size_t i = 0; i < d.targets.size(); ++i)
        if (!d.targets[i].fbo) {
            d.targets[i] = t;
            return static_cast<int>(i);
        }
    d.targets.push_back(t);
    return static_cast<int>(d.targets.size() - 1);
}

// Unknown and already released ids are ignored, so releasing twice in a row does nothing more.
void GpuDevice::releaseRenderTarget(int id) {
    Impl& d = *impl_;
    if (id < 0 || static_cast<std::size_t>(id) >= d.targets.size() ||
        !d.targets[static_cast<std::size_t>(id)].fbo)
        return;
    Impl::Target& t = d.targets[static_cast<std::size_t>(id)];
    d.gl.DeleteFramebuffers(1, &t.fbo);
    d.gl.DeleteTextures(1, &t.color);
    d.gl.DeleteRenderbuffers(1, &t.depth);
    // The slot is cleared and not erased, because erasing would shift later entries and change the
    // ids their holders keep.
    t = Impl::Target{};
}

} // namespace engine
