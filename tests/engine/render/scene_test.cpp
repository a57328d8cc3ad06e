// The 3D world as drawn: a small city with a figure in it, every primitive shape, glowing
// surfaces in the dark, figures following their bones, particles, the shadow of a box, and
// the chromatic aberration of a post-process volume. Pixels are read back from the GPU.
#include "engine/anim/humanoid.h"
#include "engine/camera/camera.h"
#include "engine/camera/post_process_volume.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/lighting.h"
#include "engine/render/render_shape.h"
#include "engine/render/render_target_image.h"
#include "engine/render/skeleton_figure.h"
#include "engine/render/static_shapes.h"
#include "engine/render/world_renderer.h"
#include "engine/ui/graphic.h"
#include "tests/engine/render/city_fixture.h"
#include "tests/engine/render/gl_support.h"
#include "tests/engine/render/ui_fixtures.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>
#include <set>

namespace engine::testing {
namespace {

// Cameras made by addCamera clear to this colour, so a pixel close to it means nothing was drawn
// there.
const Color kSky(0.2f, 0.3f, 0.5f, 1.0f);

// The largest gap in a single channel, with alpha ignored. (0.2, 0.3, 0.5) against (0.3, 0.6, 0.5)
// gives 0.3, not the sum 0.4, so a tolerance applies to each channel separately.
float difference(const Color& a, const Color& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

// Pixels of a that differ from b, and where they lie.
struct Change {
    int count = 0;
    // Starts inside out, so that the first differing pixel sets both corners. While count is 0 the
    // bounds describe nothing, so tests check count before they rely on them.
    Rect bounds{{1e9f, 1e9f}, {-1e9f, -1e9f}};
};
// The edges of the area are cut to whole pixels and its max side is left out. The loop does no
// clipping of its own, so the area should lie within both pictures.
Change changed(const Pixels& a, const Pixels& b, const Rect& within, float tolerance = 0.1f) {
    Change c;
    for (int y = static_cast<int>(within.min.y); y < static_cast<int>(within.max.y); ++y)
        for (int x = static_cast<int>(within.min.x); x < static_cast<int>(within.max.x); ++x)
            if (difference(a.at(x, y), b.at(x, y)) > tolerance) {
                ++c.count;
                c.bounds.min = glm::min(c.bounds.min, Vec2(x, y));
                // One past the pixel on each axis, because max is exclusive: a single change at
                // (5, 7) gives bounds from (5, 7) to (6, 8), one pixel wide, with the centre at
                // 5.5.
                c.bounds.max = glm::max(c.bounds.max, Vec2(x + 1, y + 1));
            }
    return c;
}

const Rect kScreen{{0.0f, 0.0f}, {1280.0f, 720.0f}};

TEST(ShapePieces, EachShapeIsMadeOfTheUnitMeshesPlacedByItsSizeAndTransform) {
    TestWorld world;
    GameObject& o = world.create("Shape");
    o.transform().setPosition({2.0f, 0.0f, 0.0f});
    RenderShape& s = o.addComponent<RenderShape>();
    struct Case {
        ShapeKind kind;
        Vec3 size;
        std::vector<MeshKind> meshes;
        Vec3 firstAxisY; // where the first piece's own y axis ends up, scaled
    };
    // The capsule's size is its full extent: of the height 2.0 the two end spheres take 0.5
    // together, which leaves 1.5 for the cylinder. The plane ignores its y size of 9. The wheel's
    // cylinder is turned on its side, so its own y axis has the wheel's width, 0.3, and points
    // along -x.
    const Case cases[] = {
        {ShapeKind::Box, {1.0f, 2.0f, 3.0f}, {MeshKind::Box}, {0.0f, 2.0f, 0.0f}},
        {ShapeKind::Plane, {4.0f, 9.0f, 5.0f}, {MeshKind::Plane}, {0.0f, 1.0f, 0.0f}},
        {ShapeKind::Capsule,
         {0.5f, 2.0f, 0.5f},
         {MeshKind::Cylinder, MeshKind::Sphere, MeshKind::Sphere},
         {0.0f, 1.5f, 0.0f}},
        {ShapeKind::Wheel, {0.3f, 0.8f, 0.8f}, {MeshKind::Cylinder}, {-0.3f, 0.0f, 0.0f}}, // the axle along x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        s.shape = c.kind;
        s.size = c.size;
        // A fresh list for each case, since appendShape adds to what is already there and the
        // count below must be this shape's alone.
        std::vector<FigurePiece> pieces;
        WorldRenderer::appendShape(s, pieces);
        ASSERT_EQ(pieces.size(), c.meshes.size());
        for (std::size_t i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(pieces[i].mesh, c.meshes[i]);
        // Column 1 of the matrix is where the mesh's unit y axis lands, so its length is the scale
        // along that axis and its direction shows the rotation. Column 3 is the translation,
        // compared below with the object's x of 2.
        const Vec3 axis = Vec3(pieces[0].model[1]);
        EXPECT_NEAR(glm::distance(axis, c.firstAxisY), 0.0f, 1e-4f);
        EXPECT_NEAR(pieces[0].model[3].x, 2.0f, 1e-4f);
    }
    // A shape with a broken size is left out rather than drawn anywhere.
    s.size = Vec3(std::nanf(""), 1.0f, 1.0f);
    // One NaN component is enough to drop the shape. Without that its matrix would hold NaN as
    // well, and the instance would have no meaningful place.
    std::vector<FigurePiece> none;
    WorldRenderer::appendShape(s, none);
    EXPECT_TRUE(none.empty());
}

// A flat right triangle as a wedge piece, legs a and b (x, z) from its right-angled corner.
StaticPiece wedgePiece(Vec2 corner, Vec2 a, Vec2 b, float thickness, Color color) {
    // The columns map the mesh's x to leg a, its y to the thickness and its z to leg b. The second
    // component of each Vec2 is a world z. Swapping a and b covers the same triangle but mirrors
    // the matrix.
    StaticPiece p;
    p.mesh = MeshKind::Wedge;
    p.model[0] = Vec4(a.x, 0.0f, a.y, 0.0f);
    p.model[1] = Vec4(0.0f, thickness, 0.0f, 0.0f);
    p.model[2] = Vec4(b.x, 0.0f, b.y, 0.0f);
    // The unit mesh is centred on its origin, so the piece is placed at the middle of the square
    // spanned by the legs. Corner (-3, 10) with legs (2, 0) and (0, 2) gives (-2, 11), and half
    // the thickness as height puts the underside on y = 0.
    const Vec2 c = corner + 0.5f * (a + b);
    p.model[3] = Vec4(c.x, 0.5f * thickness, c.y, 1.0f);
    p.color = color;
    return p;
}

StaticPiece boxPiece(Vec3 at, Vec3 size, Color color) {
    StaticPiece p;
    // The scale is applied first and the translation second, so the position is not multiplied by
    // the size. The mesh is left at the piece's default, which the test below counts as a box.
    p.model = glm::scale(glm::translate(Mat4(1.0f), at), size);
    p.color = color;
    return p;
}

// The world frame is built without a GPU: what a static batch puts into it can be counted.
TEST(StaticBatch, ItsPiecesAreCulledByCellsAndDrawnAsTheSameInstancesAsShapes) {
    TestWorld world;
    GameObject& cam = world.create("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().setPosition({0.0f, 2.0f, 0.0f});
    Camera& camera = cam.addComponent<Camera>();
    // Ten cells' worth of boxes ahead of the camera, ten behind it, 50 m apart.
    std::vector<StaticPiece> pieces;
    // The boxes stand at z = 20, 70, up to 470, and mirrored at -20 down to -470. Their 50 m
    // spacing is wider than the 48 m cells used below, so no two of them share a cell.
    for (int k = 0; k < 10; ++k) {
        pieces.push_back(boxPiece({0.0f, 1.0f, 20.0f + 50.0f * static_cast<float>(k)}, Vec3(2.0f), Color::red()));
        pieces.push_back(boxPiece({0.0f, 1.0f, -20.0f - 50.0f * static_cast<float>(k)}, Vec3(2.0f), Color::green()));
    }
    pieces.push_back(wedgePiece({-3.0f, 10.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}, 0.2f, Color::white()));
    StaticShapes& batch = world.create("City").addComponent<StaticShapes>();
    batch.setPieces(pieces, 48.0f);
    EXPECT_EQ(batch.pieceCount(), pieces.size());
    // A lower bound, because the twenty boxes need twenty cells while the wedge may add one of its
    // own.
    EXPECT_GE(batch.cells().size(), 20u);
    // The same box as a shape, for its instance.
    GameObject& shapeObject = world.create("Shape");
    shapeObject.transform().setPosition({0.0f, 1.0f, 20.0f});
    RenderShape& shape = shapeObject.addComponent<RenderShape>();
    shape.size = Vec3(2.0f);
    shape.color = Color::red();
    world.step();

    WorldRenderer renderer;
    WorldFrame frame;
    // The aspect ratio is passed in, as there is no window to take it from. It shapes the view
    // that decides which cells are culled.
    renderer.build(world.engine(), camera, 16.0f / 9.0f, frame);
    const int boxes = frame.counts[static_cast<int>(MeshKind::Box)];
    EXPECT_EQ(boxes, 11) << "the ten boxes ahead and the shape";
    EXPECT_EQ(frame.counts[static_cast<int>(MeshKind::Wedge)], 1);
    // Culled pieces are part of this count: twenty boxes, one wedge and the separate shape make
    // 22, though only 12 instances reach the frame.
    EXPECT_EQ(renderer.lastShapeCount(), pieces.size() + 1);
    EXPECT_GE(renderer.lastCulledCount(), 10u);
    // Each box instance is compared byte for byte with the first, which also matches itself. A
    // result of 2 therefore means exactly one twin, and it requires that one of the two boxes at z
    // = 20 comes first in the list.
    int same = 0;
    for (int i = 0; i < boxes; ++i)
        same += std::memcmp(&frame.instances[static_cast<std::size_t>(i)], &frame.instances[0], sizeof(MeshInstance)) == 0;
    EXPECT_EQ(same, 2) << "the shape and the static box at the same place are one instance";

    // A disabled batch drops out at the next build. The same frame object is passed again, so this
    // also shows that build starts its counts afresh instead of adding to the old ones.
    batch.setEnabled(false);
    renderer.build(world.engine(), camera, 16.0f / 9.0f, frame);
    EXPECT_EQ(frame.counts[static_cast<int>(MeshKind::Box)], 1);
}

// Gives each test a world of its own but draws with one renderer shared through GlContext.
// Renderer settings therefore outlive a test, and SetUp puts back the one these tests depend on.
class Scene3d : public ::testing::Test {
protected:
    void SetUp() override {
        GlContext& gl = GlContext::shared();
        // A machine without a display skips the test, while a display without a working renderer
        // fails it. In both cases GoogleTest does not run the test body, so the bodies may use
        // renderer without a null check.
        if (gl.displayMissing)
            GTEST_SKIP() << gl.skipReason;
        ASSERT_TRUE(gl.renderer) << gl.skipReason;
        renderer = gl.renderer.get();
        renderer->setOverlayVisible(false);
    }

    // The tag is what lets Camera::main find this camera. The two points must differ, since the
    // view direction is their difference.
    Camera& addCamera(Vec3 at, Vec3 lookAt) {
        GameObject& o = world.create("Main Camera");
        o.tag = "MainCamera";
        o.transform().setPosition(at);
        o.transform().setForward(lookAt - at);
        Camera& c = o.addComponent<Camera>();
        c.backgroundColor = kSky;
        return c;
    }

    RenderShape& addShape(const char* name, ShapeKind kind, Vec3 at, Vec3 size, Color color) {
        GameObject& o = world.create(name);
        o.transform().setPosition(at);
        RenderShape& s = o.addComponent<RenderShape>();
        s.shape = kind;
        s.size = size;
        s.color = color;
        return s;
    }

    // The bones are built before the figure component is added, so they exist from its first
    // moment. The shirt is strong in red and green and weak in blue, which a test can recognise
    // whatever the brightness of the light.
    SkeletonFigure& addFigure(const char* name, Vec3 at) {
        GameObject& o = world.create(name);
        o.transform().setPosition(at);
        buildHumanoidSkeleton(o);
        SkeletonFigure& f = o.addComponent<SkeletonFigure>();
        f.shirtColor = Color(0.95f, 0.85f, 0.1f, 1.0f);
        return f;
    }

    // Steps the world once before drawing, so changes made since the last picture are taken in,
    // but time moves on too. A test that needs time to stand still calls renderFrame directly.
    Pixels draw() {
        world.step();
        return renderFrame(*renderer, world.engine());
    }

    TestWorld world;
    // Borrowed from GlContext in SetUp and not owned by the fixture.
    Renderer* renderer = nullptr;
};

TEST_F(Scene3d, CityScreenshotIsVariedAndShowsThePlayerNearTheCentreInAFewDrawCalls) {
    const CityFixture built = buildCity(world.engine());
    GameObject& player = *built.player;

    const Pixels city = draw();
    // Copied now, because the second draw further down replaces the renderer's statistics.
    const RenderStats stats = renderer->lastStats();
    std::set<std::uint32_t> colours;
    // Samples every 97th pixel, about 9500 in all. 97 does not divide the width of 1280, so the
    // samples shift from row to row instead of staying in the same columns. Four bits are kept of
    // each channel, so tiny shading differences do not count as new colours: (200, 100, 50)
    // becomes 12 + 6 * 16 + 3 * 256 = 876.
    for (std::size_t i = 0; i + 3 < city.rgba.size(); i += 4 * 97)
        colours.insert((city.rgba[i] >> 4) | ((city.rgba[i + 1] >> 4) << 4) | ((city.rgba[i + 2] >> 4) << 8));
    EXPECT_GT(colours.size(), 20u);
    // Thousands of shapes and figures of dozens of pieces: one call per mesh kind and pass.
    EXPECT_EQ(stats.shapes, static_cast<std::size_t>(built.shapes));
    EXPECT_LE(stats.drawCalls, 2 * kMeshKindCount);
    // The blocks behind the camera are left out.
    EXPECT_GT(stats.culled, 100u);

    // The figure is found by taking it away: what differs between the two pictures is the player
    // and whatever goes with it, such as a shadow. The wide margins below allow for that.
    player.setActive(false);
    const Pixels empty = draw();
    const Change figure = changed(city, empty, kScreen);
    EXPECT_GT(figure.count, 2000);
    EXPECT_NEAR(figure.bounds.center().x, 640.0f, 80.0f);
    EXPECT_NEAR(figure.bounds.center().y, 360.0f, 160.0f);
}

TEST_F(Scene3d, EveryShapeKindIsDrawnLitWhereItStands) {
    struct Case {
        ShapeKind kind;
        Vec3 size;
    };
    const Case cases[] = {
        {ShapeKind::Box, {1.0f, 1.0f, 1.0f}},     {ShapeKind::Sphere, {1.2f, 1.2f, 1.2f}},
        {ShapeKind::Capsule, {0.8f, 2.0f, 0.8f}}, {ShapeKind::Cylinder, {1.0f, 1.5f, 1.0f}},
        {ShapeKind::Plane, {3.0f, 1.0f, 3.0f}},   {ShapeKind::Wheel, {0.4f, 1.4f, 1.4f}},
    };
    // Raised to y = 2 so that the flat plane is seen from above and not edge on.
    Camera& cam = addCamera({0.0f, 2.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        RenderShape& s = addShape("Shape", c.kind, {0.0f, 0.0f, 0.0f}, c.size, Color(0.9f, 0.2f, 0.2f, 1.0f));
        if (c.kind == ShapeKind::Wheel)
            s.transform().setEulerAngles({0.0f, 60.0f, 0.0f}); // shows its face and tread
        const Pixels p = draw();
        // The object's centre is inside the solid shapes, so its pixel shows the surface in front
        // of it.
        const Vec3 centre = cam.worldToScreenPoint({0.0f, 0.0f, 0.0f});
        const Color at = p.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_GT(at.r, 0.3f);
        // The base colour has 4.5 times as much red as green. Asking for twice leaves room for
        // tinted light but still rules out grey and the sky.
        EXPECT_GT(at.r, at.g * 2.0f);
        // A pixel near a corner must remain sky, which shows that the shape has not spilled over
        // the whole picture.
        EXPECT_TRUE(near(p.at(10, 700), kSky, 0.02f));
        // Each shape is switched off after its turn, or the next one would be drawn into it at the
        // same spot.
        s.gameObject().setActive(false);
    }
}

TEST_F(Scene3d, WedgesLieLitAndAlikeWhicheverWayTheirLegsRun) {
    addCamera({0.0f, 8.0f, -3.0f}, {0.0f, 0.0f, 1.0f});
    // Two halves of one square: the second's legs run the other way round (a mirrored matrix).
    const Color grey(0.6f, 0.6f, 0.6f, 1.0f);
    // Both triangles share the long side from (2, -1) to (-2, 3). The product a.x * b.y - a.y *
    // b.x is 16 for the first and -16 for the second, so the second matrix mirrors the mesh.
    // Mirroring reverses the order of a triangle's corners, which could hide its top or light it
    // from the wrong side.
    const StaticPiece pieces[] = {wedgePiece({-2.0f, -1.0f}, {4.0f, 0.0f}, {0.0f, 4.0f}, 0.1f, grey),
                                  wedgePiece({2.0f, 3.0f}, {0.0f, -4.0f}, {-4.0f, 0.0f}, 0.1f, grey)};
    world.create("Ground").addComponent<StaticShapes>().setPieces(pieces);
    Camera& cam = *Camera::main(world.engine());
    const Pixels p = draw();
    // Points on the top faces, at y = 0.1, one in each half. The shared side is the line x + z =
    // 1; the first point sums to -1 and the second to 3, so they lie on opposite sides of it.
    const Vec3 first = cam.worldToScreenPoint({-1.0f, 0.1f, 0.0f});
    const Vec3 second = cam.worldToScreenPoint({1.0f, 0.1f, 2.0f});
    const Color a = p.at(static_cast<int>(first.x), static_cast<int>(first.y));
    const Color b = p.at(static_cast<int>(second.x), static_cast<int>(second.y));
    EXPECT_GT(a.r, 0.3f);
    EXPECT_LT(difference(a, b), 0.03f);
    EXPECT_GT(difference(a, kSky), 0.1f);
}

TEST_F(Scene3d, EmissionGlowsWithoutLightAndWindowsLightUpBuildingWalls) {
    GameObject& sunObject = world.create("Sun");
    DirectionalLight& sun = sunObject.addComponent<DirectionalLight>();
    // Sunlight and both ambient colours have to be zero. With any of them left, the dull sphere
    // would show some grey and the lamp's pixel would no longer be its emission alone.
    sun.intensity = 0.0f;
    sun.skyAmbient = sun.groundAmbient = Color(0.0f, 0.0f, 0.0f, 1.0f);
    addCamera({0.0f, 1.0f, -6.0f}, {0.0f, 1.0f, 0.0f});
    RenderShape& lamp =
        addShape("Lamp", ShapeKind::Sphere, {-1.5f, 1.0f, 0.0f}, Vec3(1.0f), Color(0.5f, 0.5f, 0.5f, 1.0f));
    lamp.emission = Color(1.0f, 0.9f, 0.4f, 1.0f);
    RenderShape& dull =
        addShape("Dull", ShapeKind::Sphere, {1.5f, 1.0f, 0.0f}, Vec3(1.0f), Color(0.5f, 0.5f, 0.5f, 1.0f));
    Pixels p = draw();
    const Camera& cam = *Camera::main(world.engine());
    const Vec3 l = cam.worldToScreenPoint(lamp.transform().position());
    const Vec3 d = cam.worldToScreenPoint(dull.transform().position());
    EXPECT_TRUE(near(p.at(static_cast<int>(l.x), static_cast<int>(l.y)), Color(1.0f, 0.9f, 0.4f), 0.05f));
    EXPECT_LT(p.at(static_cast<int>(d.x), static_cast<int>(d.y)).r, 0.05f);

    // A dark wall with windows: some panes glow warm.
    lamp.gameObject().setActive(false);
    dull.gameObject().setActive(false);
    RenderShape& wall = addShape("Wall", ShapeKind::Box, {0.0f, 6.0f, 4.0f}, {30.0f, 12.0f, 1.0f},
                                 Color(0.4f, 0.4f, 0.4f, 1.0f));
    p = draw();
    // Counted first without windows, as a control: neither the sky nor the unlit wall may pass for
    // a warm pane, so what is counted after the switch comes from the windows.
    const int warmBefore = p.count(kScreen, Color(1.0f, 0.82f, 0.48f), 0.35f);
    EXPECT_EQ(warmBefore, 0);
    wall.windows = true;
    p = draw();
    EXPECT_GT(p.count(kScreen, Color(1.0f, 0.82f, 0.48f), 0.35f), 500);
}

TEST_F(Scene3d, ABoxCastsItsShadowOnTheGroundAwayFromTheSun) {
    GameObject& sunObject = world.create("Sun");
    // For each metre of height the light moves 0.6 m along z. The box is 2 m high and ends at z =
    // 1, so its shadow reaches z = 1 + 1.2 = 2.2, and the point tested at 1.6 lies inside it.
    sunObject.transform().setForward({0.0f, -1.0f, 0.6f}); // towards +z and down
    sunObject.addComponent<DirectionalLight>();
    addShape("Ground", ShapeKind::Plane, {0.0f, 0.0f, 0.0f}, {60.0f, 1.0f, 60.0f},
             Color(0.8f, 0.8f, 0.8f, 1.0f));
    RenderShape& box =
        addShape("Box", ShapeKind::Box, {0.0f, 1.0f, 0.0f}, Vec3(2.0f), Color(0.2f, 0.5f, 0.2f, 1.0f));
    Camera& cam = addCamera({0.0f, 20.0f, 6.0f}, {0.0f, 0.0f, 1.6f});
    const Pixels lit = draw();
    box.transform().setPosition({0.0f, -50.0f, 0.0f}); // gone under the ground, shadow and all
    const Pixels bare = draw();
    const Vec3 behind = cam.worldToScreenPoint({0.0f, 0.0f, 1.6f});
    // At z = -2 the ground is on the sunny side, and the camera's line to it passes the top of the
    // box at z = -1.2, just clear of the edge at -1.
    const Vec3 before = cam.worldToScreenPoint({0.0f, 0.0f, -2.0f});
    // The same pixel is read with and without the box, so the ground's colour and viewing angle
    // cancel out and only the shadow is left.
    const Color shade = lit.at(static_cast<int>(behind.x), static_cast<int>(behind.y));
    const Color open = bare.at(static_cast<int>(behind.x), static_cast<int>(behind.y));
    EXPECT_LT(shade.r, open.r - 0.15f);
    // The sunny side is untouched.
    EXPECT_TRUE(near(lit.at(static_cast<int>(before.x), static_cast<int>(before.y)),
                     bare.at(static_cast<int>(before.x), static_cast<int>(before.y)), 0.02f));
}

TEST_F(Scene3d, AFiguresLimbsFollowItsBonesBetweenFrames) {
    SkeletonFigure& figure = addFigure("Walker", {0.0f, 0.0f, 0.0f});
    Camera& cam = addCamera({0.0f, 1.2f, -4.0f}, {0.0f, 1.1f, 0.0f});
    GameObject* upperArm = figure.bone(HumanBodyBone::LeftUpperArm);
    GameObject* hand = figure.bone(HumanBodyBone::LeftHand);
    ASSERT_TRUE(upperArm && hand);
    // Beside the hanging forearm, clear of the hips and legs.
    const Vec3 handDown = hand->transform().position() + Vec3(-0.04f, 0.1f, 0.0f);
    const Pixels down = draw();

    // The animation raises the left arm out to the side.
    upperArm->transform().setLocalRotation(angleAxis(-90.0f, vec3::forward));
    const Vec3 handUp = hand->transform().position();
    EXPECT_GT(handUp.y, 1.4f);
    // Fatal, because the samples below only mean something if the raised hand is well clear of the
    // body.
    ASSERT_LT(handUp.x, -0.6f);
    const Pixels up = draw();

    auto colourAt = [&](const Pixels& p, Vec3 w) {
        const Vec3 s = cam.worldToScreenPoint(w);
        return p.at(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    // Each spot must be sky in one pose and covered in the other. That catches an arm that did not
    // move as well as one drawn in both places.
    EXPECT_TRUE(near(colourAt(down, handUp), kSky, 0.03f));
    EXPECT_FALSE(near(colourAt(up, handUp), kSky, 0.1f));
    EXPECT_FALSE(near(colourAt(down, handDown), kSky, 0.1f));
    EXPECT_TRUE(near(colourAt(up, handDown), kSky, 0.03f));
    // The raised upper arm is drawn in the shirt's colour, lit.
    const Vec3 elbow = figure.bone(HumanBodyBone::LeftLowerArm)->transform().position();
    const Color sleeve = colourAt(up, (elbow + upperArm->transform().position()) * 0.5f);
    EXPECT_GT(sleeve.r, sleeve.b * 2.0f);
    EXPECT_GT(sleeve.g, sleeve.b * 2.0f);
}

TEST_F(Scene3d, AFigureWithoutASkeletonSaysSoOnceAndDrawsNothing) {
    addCamera({0.0f, 1.2f, -4.0f}, {0.0f, 1.1f, 0.0f});
    LogCapture log;
    GameObject& o = world.create("Hollow");
    o.addComponent<SkeletonFigure>();
    const Pixels p = draw();
    // A second frame with the same missing skeleton, so that a message repeated in each frame
    // would raise the count below to 2.
    draw();
    EXPECT_EQ(log.count("SkeletonFigure on 'Hollow': no bone 'Hips'"), 1u);
    EXPECT_EQ(p.count(kScreen, kSky, 0.02f), 1280 * 720);
}

TEST_F(Scene3d, ParticlesAreDrawnAsSoftCameraFacingQuadsThatFadeWithTheirColour) {
    addCamera({0.0f, 1.0f, -5.0f}, {0.0f, 1.0f, 0.0f});
    GameObject& o = world.create("Smoke");
    o.transform().setPosition({0.0f, 1.0f, 0.0f});
    ParticleEffect& fx = o.addComponent<ParticleEffect>();
    // Automatic emission is off and positions are in world space, so the single particle emitted
    // by hand is the only one, and its y of 1 is not added to the object's own.
    fx.playOnAwake = false;
    fx.simulationSpace = ParticleSpace::World;
    ParticleEmitParams one;
    one.position = Vec3(0.0f, 1.0f, 0.0f);
    one.velocity = Vec3(0.0f);
    one.size = 2.0f;
    one.lifetime = 100.0f;
    one.color = Color(1.0f, 0.1f, 0.1f, 1.0f);
    fx.emitOne(one);
    // Drawn without a world step, so the particle has not aged or moved when its colour is
    // compared.
    Pixels p = renderFrame(*renderer, world.engine());
    EXPECT_EQ(renderer->lastStats().particles, 1);
    EXPECT_TRUE(near(p.at(640, 360), Color(1.0f, 0.1f, 0.1f), 0.05f));
    // Soft edges: inside the quad's corner only the sky shows.
    const Vec3 corner = Camera::main(world.engine())->worldToScreenPoint({0.95f, 1.95f, 0.0f});
    EXPECT_TRUE(near(p.at(static_cast<int>(corner.x), static_cast<int>(corner.y)), kSky, 0.03f));

    // The opaque particle has to go first, or it would still show through the half transparent
    // one.
    fx.clear();
    one.color = Color(1.0f, 0.1f, 0.1f, 0.5f);
    fx.emitOne(one);
    p = renderFrame(*renderer, world.engine());
    // Half of the sky (0.2, 0.3, 0.5) and half of the particle's red give (0.6, 0.2, 0.3).
    EXPECT_TRUE(near(p.at(640, 360), lerp(kSky, Color(1.0f, 0.1f, 0.1f), 0.5f), 0.05f));
}

TEST_F(Scene3d, ChromaticAberrationSplitsColoursTowardsTheEdgesOnlyWhenSet) {
    // Black and white only: red equals blue in every pixel until the effect pulls them apart. The
    // bars get their white from emission, and their black surface reflects no remaining ambient
    // light.
    addCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}).backgroundColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    GameObject& sunObject = world.create("Sun");
    DirectionalLight& sun = sunObject.addComponent<DirectionalLight>();
    sun.intensity = 0.0f;
    for (float x : {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f})
        addShape("Bar", ShapeKind::Box, {x, 0.0f, 0.0f}, {0.5f, 8.0f, 0.5f}, Color(0.0f, 0.0f, 0.0f, 1.0f))
            .emission = Color::white();
    GameObject& volumeObject = world.create("Volume");
    PostProcessVolume& volume = volumeObject.addComponent<PostProcessVolume>();
    // Counts pixels whose red and blue differ by more than 0.3, in either direction, on every
    // fourth row from 200 to 516. That is 80 rows, so 500 fringe pixels are a little over six per
    // row.
    auto fringes = [](const Pixels& p) {
        int n = 0;
        for (int y = 200; y < 520; y += 4)
            for (int x = 0; x < 1280; ++x) {
                const Color c = p.at(x, y);
                n += std::fabs(c.r - c.b) > 0.3f ? 1 : 0;
            }
        return n;
    };
    volume.setChromaticAberrationIntensity(0.0f);
    EXPECT_EQ(fringes(draw()), 0);
    volume.setChromaticAberrationIntensity(1.0f);
    const int strong = fringes(draw());
    EXPECT_GT(strong, 500);
    volume.setChromaticAberrationIntensity(0.3f);
    const int weak = fringes(draw());
    EXPECT_GT(weak, 0);
    EXPECT_LT(weak, strong);
}

TEST_F(Scene3d, ARenderTargetImageShowsItsCameraUnderTheBlipsAboveIt) {
    addShape("Ground", ShapeKind::Plane, {0.0f, 0.0f, 0.0f}, {200.0f, 1.0f, 200.0f},
             Color(0.3f, 0.6f, 0.3f, 1.0f));
    addShape("Target", ShapeKind::Box, {0.0f, 0.5f, 0.0f}, {6.0f, 1.0f, 6.0f}, Color(0.9f, 0.1f, 0.1f, 1.0f));
    GameObject& above = world.create("MinimapCamera");
    // This camera has no MainCamera tag and the test makes no other, so the world can only reach
    // the screen through the image.
    above.transform().setPosition({0.0f, 40.0f, 0.0f});
    above.transform().setEulerAngles({90.0f, 0.0f, 0.0f}); // looking straight down
    Camera& minimapCamera = above.addComponent<Camera>();

    GameObject& canvas = makeUiCanvas(world.engine(), "Hud");
    GameObject& map = makeUiElement(world.engine(), canvas, "Minimap", {0.0f, 0.0f}, {300.0f, 300.0f});
    RenderTargetImage& image = map.addComponent<RenderTargetImage>();
    image.camera = &minimapCamera;
    // A child of the map, so it is drawn after its parent and on top of it. Both are centred,
    // which puts the blip over the middle of the red target.
    GameObject& blip = makeUiElement(world.engine(), map, "Blip", {0.0f, 0.0f}, {20.0f, 20.0f});
    blip.addComponent<Image>().color = Color(0.1f, 0.2f, 1.0f, 1.0f);

    const Pixels p = draw();
    const Rect r = screenRectOf(map);
    // The world from above: red in the middle, green around it; the frame outside stays empty.
    EXPECT_GT(p.count(r, Color(0.9f, 0.1f, 0.1f), 0.35f), 1000);
    // Reads one row 6 pixels above the image's lower edge, leaving out 4 pixels at each side. Of
    // the 292 samples more than 200 must be clearly green; the ground's own green is twice its red
    // and blue.
    int green = 0;
    for (int x = static_cast<int>(r.min.x) + 4; x < static_cast<int>(r.max.x) - 4; ++x) {
        const Color c = p.at(x, static_cast<int>(r.min.y) + 6);
        green += c.g > c.r * 1.3f && c.g > c.b * 1.3f ? 1 : 0;
    }
    EXPECT_GT(green, 200);
    EXPECT_TRUE(near(p.at(50, 50), Color(0.08f, 0.09f, 0.11f), 0.02f));
    EXPECT_TRUE(near(p.at(r.center()), Color(0.1f, 0.2f, 1.0f), 0.03f));

    // Without a camera the image is black, and it says so.
    LogCapture log;
    image.camera = nullptr;
    const Pixels dark = draw();
    // Read 20 pixels in from the corner, away from the blip, which is still drawn in the middle.
    EXPECT_TRUE(near(dark.at(Vec2(r.min.x + 20.0f, r.min.y + 20.0f)), Color(0.0f, 0.0f, 0.0f), 0.02f));
    EXPECT_TRUE(log.contains("RenderTargetImage Hud/Minimap: no camera"));
}

} // namespace
} // namespace engine::testing
