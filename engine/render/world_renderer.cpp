/*
 * Turns the scene, seen from one camera, into the flat arrays of a WorldFrame. The camera matrices
 * and the lighting come first, because together they give the two volumes everything is culled
 * against: the view and the sun's shadow box. Shapes, static cells, figures and debug drawing are
 * then sorted into buckets by mesh kind, one set for what is seen and one for what casts shadows,
 * and flatten joins the buckets into the frame. Particles skip the buckets and become sorted
 * triangles. The buckets and pieces_ are members reused by each build, so builds on one renderer
 * must not overlap.
 */
#include "engine/render/world_renderer.h"

#include "engine/camera/camera.h"
#include "engine/camera/post_process_volume.h"
#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_instances.h"
#include "engine/render/render_lists.h"
#include "engine/render/render_shape.h"
#include "engine/render/skeleton_figure.h"
#include "engine/render/static_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

// The six planes of a view-projection's frustum (normal xyz, offset w; inside is positive).
struct Frustum {
    Vec4 planes[6];

    // A point is inside when -w <= x, y, z <= w in clip space, so each plane is the w row plus or
    // minus another row. This assumes a depth range of -1..1, which orthoRH_NO in shadowBox also
    // produces.
    explicit Frustum(const Mat4& m) {
        // glm stores columns first, so row i takes element i of each column.
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
        planes[4] = row(3) + row(2);
        planes[5] = row(3) - row(2);
        for (Vec4& p : planes) {
            // With unit normals the plane equation gives a distance in world units that can be
            // compared with a radius. A plane without a usable normal becomes (0, 0, 0, 1), which
            // rejects nothing.
            const float len = glm::length(Vec3(p));
            p = len > 0.0f ? p / len : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }

    // Errs towards keeping: a sphere is rejected only when it lies wholly behind one plane, so one
    // near an outer corner may pass. At 3 units behind a plane, radius 5 passes and radius 2 does
    // not.
    bool touches(Vec3 centre, float radius) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius)
                return false;
        return true;
    }
    bool touches(const Vec4& sphere) const { return touches(Vec3(sphere), sphere.w); }

    // Whether some of the box may be inside (its farthest corner along each plane's normal is
    // inside that plane).
    bool touchesBox(Vec3 lo, Vec3 hi) const {
        for (const Vec4& p : planes) {
            const Vec3 far(p.x > 0.0f ? hi.x : lo.x, p.y > 0.0f ? hi.y : lo.y, p.z > 0.0f ? hi.z : lo.z);
            if (glm::dot(Vec3(p), far) + p.w < 0.0f)
                return false;
        }
        return true;
    }
    // Whether all of the box is inside.
    bool containsBox(Vec3 lo, Vec3 hi) const {
        for (const Vec4& p : planes) {
            // The corner least far along the normal; when even this one is inside the plane, the
            // other seven are too.
            const Vec3 near(p.x > 0.0f ? lo.x : hi.x, p.y > 0.0f ? lo.y : hi.y, p.z > 0.0f ? lo.z : hi.z);
            if (glm::dot(Vec3(p), near) + p.w < 0.0f)
                return false;
        }
        return true;
    }
};

// The sun's view of the part of the world near the camera: an orthographic box along the
// light, centred ahead of the eye. The centre moves in whole shadow-map texels, so that the
// shadows' edges do not crawl as the camera moves.
Mat4 shadowBox(Vec3 eye, Vec3 viewForward, Vec3 lightDir, float distance) {
    // Has to equal the shadow map's side in texels, or the snapping below moves in the wrong
    // steps.
    constexpr float kMapTexels = 2048.0f;
    constexpr float kDepthReach = 250.0f;
    // A distance that is not finite falls back to 90, and the clamp keeps the box from shrinking
    // to nothing or spreading the map too thin.
    const float reach = std::clamp(std::isfinite(distance) ? distance : 90.0f, 10.0f, 500.0f);
    const Vec3 flat = normalizeSafe(Vec3(viewForward.x, 0.0f, viewForward.z));
    // Most of the box goes ahead of the eye. With reach 90 the centre is 31.5 ahead and half is
    // 54, so along the box's axis it covers from 22.5 behind the eye to 85.5 in front.
    const Vec3 centre = eye + flat * reach * 0.35f;
    // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
    // sun uses the z axis.
    const Vec3 up = std::fabs(lightDir.y) > 0.95f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    const float half = reach * 0.6f;
    // The view starts at the world origin and not at the eye, so a fixed point keeps its
    // light-space coordinates while the camera moves. The snapping depends on that.
    const Mat4 view = glm::lookAtRH(Vec3(0.0f), lightDir, up);
    Vec3 c = Vec3(view * Vec4(centre, 1.0f));
    const float texel = 2.0f * half / kMapTexels;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // A right-handed view looks down -z, so the centre lies at distance -c.z; the range takes in
    // casters up to 250 units on either side of it. Depth is not snapped, as it does not shift the
    // texel grid.
    return glm::orthoRH_NO(c.x - half, c.x + half, c.y - half, c.y + half, -c.z - kDepthReach,
                           -c.z + kDepthReach) *
           view;
}

} // namespace

// Appends one piece for most shapes and three for a capsule, without clearing out. The meshes are
// treated as one unit across, so the size goes straight into the scale.
void WorldRenderer::appendShape(const RenderShape& shape, std::vector<FigurePiece>& out) {
    const Vec3 size = shape.size;
    if (!isFinite(size) || !isFinite(shape.center))
        return;
    const Mat4 world = glm::translate(shape.transform().localToWorldMatrix(), shape.center);
    auto scaled = [&](Vec3 s) { return glm::scale(world, s); };
    switch (shape.shape) {
    case ShapeKind::Box:
        out.push_back({MeshKind::Box, scaled(size), shape.color});
        break;
    case ShapeKind::Sphere:
        out.push_back({MeshKind::Sphere, scaled(size), shape.color});
        break;
    case ShapeKind::Cylinder:
        out.push_back({MeshKind::Cylinder, scaled(size), shape.color});
        break;
    case ShapeKind::Plane:
        // A plane has no thickness, so size.y is ignored.
        out.push_back({MeshKind::Plane, scaled(Vec3(size.x, 1.0f, size.z)), shape.color});
        break;
    case ShapeKind::Wheel: {
        // Lays the cylinder's y axis along x. The scale applies before the turn, so size.y is the
        // diameter and size.x the width: 0.3 by 0.7 gives a wheel 0.7 across and 0.3 wide. size.z
        // is not used.
        const Mat4 turned = glm::rotate(world, 0.5f * 3.14159265f, Vec3(0.0f, 0.0f, 1.0f));
        out.push_back({MeshKind::Cylinder, glm::scale(turned, Vec3(size.y, size.x, size.y)), shape.color});
        break;
    }
    case ShapeKind::Capsule: {
        // Round ends keep their shape: the radius follows the larger horizontal size.
        const float d = std::max(std::fabs(size.x), std::fabs(size.z));
        // The height includes the round ends: size (1, 2, 1) gives d = 1 and a body of 1, with
        // spheres centred at +0.5 and -0.5. When the height is less than d the body is 0 and both
        // spheres coincide.
        const float body = std::max(0.0f, std::fabs(size.y) - d);
        out.push_back({MeshKind::Cylinder, scaled(Vec3(d, body, d)), shape.color});
        for (float end : {-0.5f, 0.5f})
            out.push_back({MeshKind::Sphere,
                           glm::scale(glm::translate(world, Vec3(0.0f, end * body, 0.0f)), Vec3(d)),
                           shape.color});
        break;
    }
    }
}

bool WorldRenderer::build(Engine& engine, WorldFrame& frame) {
    shapes_ = culled_ = 0;
    // Without a main camera the frame is left as it was, so the caller has to check the result
    // before drawing it.
    const Camera* cam = Camera::main(engine);
    if (!cam)
        return false;
    build(engine, *cam, cam->aspect(), frame);
    return true;
}

// What this frame culls against: the camera's frustum and, when there are shadows, the sun's
// box around the view.
struct WorldRenderer::Culling {
    Frustum view;
    // Made from the light matrix even when there are no shadows, so test the shadows flag before
    // asking it anything.
    Frustum sun;
    bool shadows = false;
    Vec3 eye{0.0f};
};

void WorldRenderer::build(Engine& engine, const Camera& cam, float aspect, WorldFrame& frame) {
    shapes_ = culled_ = 0;
    Mat4 projection = cam.projectionMatrix();
    // Keeps the vertical field and fits the width to the given aspect: a y scale of 1.6 with
    // aspect 2 gives an x scale of 0.8. An unusable aspect leaves the camera's own projection.
    if (std::isfinite(aspect) && aspect > 0.0f)
        projection[0][0] = projection[1][1] / aspect;
    frame.viewProjection = projection * cam.worldToCameraMatrix();
    frame.background = cam.backgroundColor;

    RenderLists& lists = engine.subsystem<RenderLists>();
    SceneLighting& light = frame.lighting;
    // Has to run before the culling volumes are made: it fills in the eye and the light direction
    // that shadowBox needs.
    const float shadowDistance = gatherLighting(lists, cam, light);
    light.shadows = shadowDistance > 0.0f;
    if (light.shadows)
        light.lightViewProjection =
            shadowBox(light.eye, cam.transform().forward(), light.lightDirection, shadowDistance);
    const Culling culling{Frustum(frame.viewProjection), Frustum(light.lightViewProjection), light.shadows,
                          light.eye};

    // clear keeps the vectors' memory, so later frames of similar size hardly allocate.
    for (auto& b : buckets_)
        b.clear();
    for (auto& b : casterBuckets_)
        b.clear();
    placeShapes(engine, culling);
    placeStatics(lists, culling);
    placeFigures(lists, culling);
    placeDebugDrawing(engine, culling);
    flatten(frame);
    gatherParticles(engine, cam, culling, frame);
    frame.chromaticAberration = PostProcessVolume::effectiveChromaticAberration(engine);
}

// The scene's sun and fog (the first active of each), over the defaults; returns how far
// around the view the sun shadows (0: no shadows).
float WorldRenderer::gatherLighting(const RenderLists& lists, const Camera& cam, SceneLighting& light) const {
    // Starting from defaults stops a sun or fog that was switched off from lingering in a reused
    // frame. With no active sun the default direction and shadow distance apply, so shadows do not
    // depend on a light being present.
    light = SceneLighting{};
    light.eye = cam.transform().position();
    light.lightDirection = defaultLightDirection;
    light.fogColor = cam.backgroundColor;
    float shadowDistance = defaultShadowDistance;
    for (const DirectionalLight* sun : lists.lights)
        if (sun->isActiveAndEnabled()) {
            // A negative intensity counts as dark, and one that is not finite as 1.
            const float k = std::isfinite(sun->intensity) ? std::max(0.0f, sun->intensity) : 1.0f;
            light.lightDirection = sun->transform().forward();
            light.lightColor = Color(sun->color.r * k, sun->color.g * k, sun->color.b * k, 1.0f);
            light.skyAmbient = sun->skyAmbient;
            light.groundAmbient = sun->groundAmbient;
            shadowDistance = sun->shadows ? sun->shadowDistance : 0.0f;
            break;
        }
    for (const SceneFog* fog : lists.fogs)
        if (fog->isActiveAndEnabled()) {
            light.fogDensity = fog->density;
            // With useSkyColor the fog keeps the camera's background colour set above, so distant
            // things fade into the background.
            if (!fog->useSkyColor)
                light.fogColor = fog->color;
            break;
        }
    light.lightDirection = normalizeSafe(light.lightDirection);
    // A zero direction would leave shadowBox with nothing to look along, so the light then falls
    // straight down.
    if (light.lightDirection == Vec3(0.0f))
        light.lightDirection = Vec3(0.0f, -1.0f, 0.0f);
    return shadowDistance;
}

// Tests one piece against both volumes by its bounding sphere. A piece outside the view can still
// be kept as a caster, because its shadow may fall where the camera looks; it counts as culled all
// the same. culled_ counts pieces, so a capsule out of view adds three.
void WorldRenderer::place(const Culling& c, const FigurePiece& p, std::uint32_t emission, bool casts) {
    if (!finiteMatrix(p.model))
        return;
    const Vec4 sphere = unitMeshSphere(p.model);
    const int k = static_cast<int>(p.mesh);
    const bool seen = c.view.touches(sphere);
    const bool casting = casts && c.shadows && c.sun.touches(sphere);
    if (!seen)
        ++culled_;
    if (!seen && !casting)
        return;
    const MeshInstance i = makeInstance(p.model, p.color, emission);
    if (seen)
        buckets_[k].push_back(i);
    if (casting)
        casterBuckets_[k].push_back(i);
}

void WorldRenderer::placeShapes(Engine& engine, const Culling& c) {
    auto* list = engine.findSubsystem<RenderShapeList>();
    if (!list)
        return;
    for (const RenderShape* s : list->shapes()) {
        if (!s || !s->isActiveAndEnabled())
            continue;
        ++shapes_;
        // appendShape only appends, so pieces left from the previous shape would be placed again
        // without this.
        pieces_.clear();
        appendShape(*s, pieces_);
        const std::uint32_t emission =
            packEmission(s->emission, s->windows ? SurfaceStyle::Windows : SurfaceStyle::Plain);
        for (const FigurePiece& p : pieces_)
            place(c, p, emission, s->castShadows);
    }
}

// A static cell outside both the view and the sun's box goes at once; one wholly inside the
// view is copied without testing its pieces.
void WorldRenderer::placeStatics(const RenderLists& lists, const Culling& c) {
    for (const StaticShapes* batch : lists.statics) {
        if (!batch->isActiveAndEnabled())
            continue;
        for (const StaticShapes::Cell& cell : batch->cells()) {
            const std::size_t n = cell.instances.size();
            shapes_ += n;
            const bool seen = c.view.touchesBox(cell.min, cell.max);
            const bool sunSeen = c.shadows && c.sun.touchesBox(cell.min, cell.max);
            if (!seen && !sunSeen) {
                culled_ += n;
                continue;
            }
            const bool allSeen = seen && c.view.containsBox(cell.min, cell.max);
            for (int k = 0; k < kMeshKindCount; ++k) {
                // A cell's instances are grouped by mesh kind, and spheres and casts run parallel
                // to them, so index i means the same piece in all three.
                const int first = cell.first[k], end = first + cell.count[k];
                if (allSeen) {
                    buckets_[k].insert(buckets_[k].end(), cell.instances.begin() + first,
                                       cell.instances.begin() + end);
                }
                // Runs even when the whole cell was copied, because casters are still chosen one
                // by one against the sun's box.
                for (int i = first; i < end; ++i) {
                    const Vec4& sphere = cell.spheres[static_cast<std::size_t>(i)];
                    if (!allSeen) {
                        // A cell that only the sun sees fails on seen at once, and its pieces
                        // count as culled even if they cast.
                        if (seen && c.view.touches(sphere))
                            buckets_[k].push_back(cell.instances[static_cast<std::size_t>(i)]);
                        else
                            ++culled_;
                    }
                    if (sunSeen && cell.casts[static_cast<std::size_t>(i)] && c.sun.touches(sphere))
                        casterBuckets_[k].push_back(cell.instances[static_cast<std::size_t>(i)]);
                }
            }
        }
    }
}

void WorldRenderer::placeFigures(const RenderLists& lists, const Culling& c) {
    for (SkeletonFigure* f : lists.figures) {
        if (!f->isActiveAndEnabled())
            continue;
        pieces_.clear();
        f->appendPieces(pieces_);
        // Figures carry no emission and always ask to cast shadows.
        for (const FigurePiece& p : pieces_)
            place(c, p, 0u, true);
    }
}

// The overlay's lines as thin glowing bars and its spheres, unshadowed and casting nothing.
void WorldRenderer::placeDebugDrawing(Engine& engine, const Culling& c) {
    const DebugDraw* debug = engine.findSubsystem<DebugDraw>();
    if (!debug || !debug->visible())
        return;
    constexpr float kWidth = 0.03f;
    for (const DebugDraw::Line& l : debug->lines()) {
        const Vec3 d = l.to - l.from;
        const float length = glm::length(d);
        // Drops lines too short to have a direction, before the division by length below; the
        // negated test also catches NaN.
        if (!(length > 1e-4f))
            continue;
        FigurePiece p;
        p.mesh = MeshKind::Box;
        // Applied from right to left: a unit box is stretched along z to the line's length, turned
        // towards the line and moved to its midpoint. A line from the origin to (0, 0, 4) becomes
        // a bar 4 long centred at (0, 0, 2).
        p.model = glm::translate(Mat4(1.0f), 0.5f * (l.from + l.to)) *
                  glm::mat4_cast(fromToRotation(Vec3(0.0f, 0.0f, 1.0f), d / length)) *
                  glm::scale(Mat4(1.0f), Vec3(kWidth, kWidth, length));
        p.color = l.color;
        place(c, p, packEmission(l.color, SurfaceStyle::Plain), false);
    }
    for (const DebugDraw::Sphere& s : debug->spheres()) {
        FigurePiece p;
        p.mesh = MeshKind::Sphere;
        // The unit sphere is one across, so the scale is the diameter.
        p.model = glm::translate(Mat4(1.0f), s.centre) * glm::scale(Mat4(1.0f), Vec3(2.0f * s.radius));
        p.color = s.color;
        place(c, p, packEmission(s.color, SurfaceStyle::Plain), false);
    }
}

// The kinds lie one after another without gaps, and a kind starts at the sum of the counts before
// it: with counts 3, 0, 2 the third kind starts at instance 3. Whoever reads the frame has to walk
// the kinds in the same order.
void WorldRenderer::flatten(WorldFrame& frame) const {
    frame.instances.clear();
    frame.casters.clear();
    for (int k = 0; k < kMeshKindCount; ++k) {
        frame.counts[k] = static_cast<int>(buckets_[k].size());
        frame.instances.insert(frame.instances.end(), buckets_[k].begin(), buckets_[k].end());
        frame.casterCounts[k] = static_cast<int>(casterBuckets_[k].size());
        frame.casters.insert(frame.casters.end(), casterBuckets_[k].begin(), casterBuckets_[k].end());
    }
}

// Particles, far ones first so that blending layers them.
void WorldRenderer::gatherParticles(Engine& engine, const Camera& cam, const Culling& c, WorldFrame& frame) {
    frame.particles.clear();
    struct Quad {
        float depth;
        Vec3 centre, right, up;
        std::uint32_t rgba;
    };
    std::vector<Quad> quads;
    const Transform& eye = cam.transform();
    const Vec3 camRight = eye.right(), camUp = eye.up(), camForward = eye.forward();
    for (const ParticleEffect* fx : engine.findObjectsOfType<ParticleEffect>()) {
        if (!fx->isActiveAndEnabled())
            continue;
        for (const Particle& p : fx->particles()) {
            const Vec3 at = fx->worldPosition(p);
            const float half = 0.5f * p.size;
            // Besides hiding invisible particles, this keeps a NaN position out of the depths,
            // which would break the ordering std::sort relies on.
            if (!isFinite(at) || !(half > 0.0f) || !std::isfinite(half) || p.color.a <= 0.0f)
                continue;
            // A square's corner is about 1.42 half-sides from its centre, so 1.5 covers the quad
            // however it is turned.
            if (!c.view.touches(at, half * 1.5f))
                continue;
            Vec3 r = camRight, u = camUp;
            if (fx->alignment == ParticleAlignment::World) {
                const Quat q = euler(p.rotation);
                r = q * vec3::right;
                u = q * vec3::up;
            } else if (p.rotation.z != 0.0f) {
                // Particles that face the camera can only roll about the view direction; the other
                // two rotation angles count in World alignment alone.
                const Quat q = angleAxis(p.rotation.z, camForward);
                r = q * camRight;
                u = q * camUp;
            }
            quads.push_back({glm::dot(at - c.eye, camForward), at, r * half, u * half, packColor(p.color)});
        }
    }
    // Depth is measured along the camera's forward axis, and all effects are sorted as one list so
    // that overlapping effects blend in order. Particles of equal depth have no fixed order
    // between them.
    std::sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.depth > b.depth; });
    frame.particles.reserve(quads.size() * 6);
    for (const Quad& q : quads) {
        const Vec3 corner[4] = {q.centre - q.right - q.up, q.centre + q.right - q.up,
                                q.centre + q.right + q.up, q.centre - q.right + q.up};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Two triangles that share the diagonal from corner 0 to corner 2, written out without
        // indices; hence six vertices per particle in the reserve above.
        for (int i : {0, 1, 2, 0, 2, 3})
            frame.particles.push_back({corner[i].x, corner[i].y, corner[i].z, uv[i][0], uv[i][1], q.rgba});
    }
}

} // namespace engine
