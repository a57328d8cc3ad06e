// What the renderer draws, read back from the GPU: the menu's button texts where the layout
// puts them, the HUD's health bar, fade groups, hidden touch controls, world shapes, the
// overlay, and screenshots as PNG files.
#include "engine/camera/camera.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/render/render_shape.h"
#include "engine/render/screenshot.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "tests/engine/render/gl_support.h"
#include "tests/engine/render/ui_fixtures.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

const Color kWhite = Color::white();

// Gives a test its own world but the process-wide renderer, so renderer settings outlive a test
// while its game objects do not.
class Drawing : public ::testing::Test {
protected:
    // A missing display skips the test; a window or renderer that could not be made fails it. The
    // overlay and touch control switches are put back here because some tests flip them on the
    // shared renderer and leave them so.
    void SetUp() override {
        GlContext& gl = GlContext::shared();
        if (gl.displayMissing)
            GTEST_SKIP() << gl.skipReason;
        ASSERT_TRUE(gl.renderer) << gl.skipReason;
        renderer = gl.renderer.get();
        renderer->setOverlayVisible(false);
        renderer->setShowTouchControls(true);
    }

    // The world is stepped before rendering, so changes a test made since the last frame have gone
    // through an update when the pixels are read.
    Pixels draw() {
        world.step();
        return renderFrame(*renderer, world.engine());
    }

    TestWorld world;
    Renderer* renderer = nullptr;
};

TEST_F(Drawing, MainMenuScreenshotHasEachButtonTextInsideItsButton) {
    MenuFixture menu = buildMainMenu(world.engine());
    world.step();
    TempDir dir;
    const std::string file = dir.path() + "/menu.png";
    auto& shots = world->subsystem<ScreenshotRequests>();
    renderer->render(world.engine()); // serves the requests from here on
    // The request waits for the next render, which writes the file and settles its state. Without
    // the render before it, the request would be refused at once, as in a headless run.
    const int id = shots.request(file);
    renderer->render(world.engine());
    ASSERT_EQ(shots.find(id)->state, ScreenshotRequests::State::Written) << shots.find(id)->error;
    const Pixels shot = loadPng(file);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 720);

    std::vector<float> textWidths;
    for (std::size_t i = 0; i < menu.buttons.size(); ++i) {
        SCOPED_TRACE(menu.labels[i]);
        // The face is sampled 24 px in from the left edge, at mid-height, to stay clear of the
        // centred label.
        const Rect r = screenRectOf(*menu.buttons[i]);
        // The button face is there, and the white label sits inside it, centred.
        EXPECT_TRUE(near(shot.at(Vec2(r.min.x + 24.0f, r.center().y)), kButtonColor));
        const Rect text = shot.bounds(r, kWhite, 0.15f);
        // When no white pixel is found, bounds() gives an empty rect, and the test stops here
        // instead of comparing meaningless positions.
        ASSERT_GT(text.size().x, 10.0f);
        EXPECT_GT(shot.count(r, kWhite, 0.15f), 100);
        EXPECT_GE(text.min.x, r.min.x);
        EXPECT_LE(text.max.x, r.max.x);
        EXPECT_NEAR(text.center().x, r.center().x, 6.0f);
        EXPECT_NEAR(text.center().y, r.center().y, 12.0f);
        EXPECT_LT(text.size().y, r.size().y);
        textWidths.push_back(text.size().x);
    }
    // Real glyphs: "Settings" is wider than "Quit", which is wider than nothing.
    EXPECT_GT(textWidths[1], textWidths[0]);
    EXPECT_GT(textWidths[1], textWidths[2]);
    // Between and around the buttons there is only the background.
    EXPECT_TRUE(near(shot.at(200, 360), kMenuBackground));
    EXPECT_EQ(shot.count({{0.0f, 0.0f}, {400.0f, 720.0f}}, kWhite, 0.15f), 0);
}

// Measures the fill by counting pixels along one row of the bar. At 62 health, 62% of the row
// should have the fill colour and the other 38% the back colour, give or take 2 px at the edge.
TEST_F(Drawing, HudHealthBarIsFilledToTheHealth) {
    HudFixture hud = buildHud(world.engine(), 100.0f);
    for (float health : {100.0f, 62.0f, 25.0f, 0.0f}) {
        SCOPED_TRACE(health);
        hud.health->setValue(health);
        const Pixels p = draw();
        const Rect bar = screenRectOf(*hud.healthBar);
        const float y = bar.center().y;
        const float edge = bar.min.x + bar.size().x * health / 100.0f;
        const Rect row{{bar.min.x, y}, {bar.max.x, y + 1.0f}};
        EXPECT_NEAR(static_cast<float>(p.count(row, kHealthFill)), edge - bar.min.x, 2.0f);
        EXPECT_NEAR(static_cast<float>(p.count(row, kHealthBack)), bar.max.x - edge, 2.0f);
    }
}

TEST_F(Drawing, HiddenTouchControlsAreLeftOutAndTheRestIsDrawn) {
    HudFixture hud = buildHud(world.engine(), 80.0f);
    const Rect fire = screenRectOf(*hud.fire);
    const Rect bar = screenRectOf(*hud.healthBar);
    // The button's colour at 0.8 opacity over the dark background: red is 0.9 * 0.8 + 0.08 * 0.2 =
    // 0.736.
    const Color fireColor(0.9f * 0.8f + 0.08f * 0.2f, 0.3f * 0.8f + 0.09f * 0.2f, 0.2f * 0.8f + 0.11f * 0.2f);
    Pixels shown = draw();
    EXPECT_GT(shown.count(fire, fireColor, 0.05f), 1000);
    renderer->setShowTouchControls(false);
    Pixels hidden = draw();
    EXPECT_EQ(hidden.count(fire, fireColor, 0.05f), 0);
    EXPECT_EQ(hidden.count(fire, kWhite, 0.2f), 0); // its label goes with it
    // The bar must still be there, or an empty frame would pass the two checks above.
    EXPECT_GT(hidden.count(bar, kHealthFill), 1000);
}

TEST_F(Drawing, FadeGroupAlphaFadesEverythingUnderIt) {
    MenuFixture menu = buildMainMenu(world.engine());
    FadeGroup& fade = menu.buttons[0]->addComponent<FadeGroup>();
    const Rect r = screenRectOf(*menu.buttons[0]);
    const Vec2 face(r.min.x + 24.0f, r.center().y);
    struct Case {
        float alpha;
        Color expected;
    };
    // The fade mixes the face with what lies behind it, so alpha 0.5 lands halfway between the
    // background and button colours.
    const Case cases[] = {
        {1.0f, kButtonColor},
        {0.5f, lerp(kMenuBackground, kButtonColor, 0.5f)},
        {0.0f, kMenuBackground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        fade.alpha = c.alpha;
        const Pixels p = draw();
        EXPECT_TRUE(near(p.at(face), c.expected, 0.03f));
        if (c.alpha == 0.0f) {
            EXPECT_EQ(p.count(r, kWhite, 0.15f), 0);
        }
    }
}

TEST_F(Drawing, TheWholeInterfaceIsOneDrawCall) {
    buildMainMenu(world.engine());
    buildHud(world.engine(), 50.0f);
    draw();
    // Text and images from both fixtures must end up in a single batch; the quad count shows that
    // the one call did carry them.
    EXPECT_EQ(renderer->lastStats().drawCalls, 1);
    EXPECT_GT(renderer->lastStats().uiQuads, 50);
}

TEST_F(Drawing, WorldShapesAreDrawnShadedFromTheMainCamera) {
    GameObject& cam = world.create("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().setPosition({0.0f, 1.0f, -6.0f});
    Camera& camera = cam.addComponent<Camera>();
    camera.backgroundColor = Color(0.2f, 0.3f, 0.5f, 1.0f);
    GameObject& box = world.create("Box");
    box.transform().setPosition({0.0f, 1.0f, 0.0f});
    // Turned by 45 degrees, the box points a vertical edge at the camera, so x = 600 and x = 680,
    // either side of the centre column 640, hit different faces.
    box.transform().setEulerAngles({0.0f, 45.0f, 0.0f});
    RenderShape& shape = box.addComponent<RenderShape>();
    shape.size = Vec3(2.0f);
    shape.color = Color(0.9f, 0.2f, 0.2f, 1.0f);

    Pixels p = draw();
    EXPECT_TRUE(near(p.at(20, 20), camera.backgroundColor, 0.02f));
    const Color left = p.at(600, 360), right = p.at(680, 360);
    // Red is compared with green because shading changes the brightness; in the box's own colour
    // the two are 0.9 and 0.2.
    EXPECT_GT(left.r, left.g * 2.0f);
    EXPECT_GT(right.r, right.g * 2.0f);
    // Two faces turned differently towards the sun are lit differently.
    EXPECT_GT(std::fabs(left.r - right.r), 0.05f);
    EXPECT_EQ(renderer->lastStats().shapes, 1u);

    box.setActive(false);
    p = draw();
    EXPECT_TRUE(near(p.at(640, 360), camera.backgroundColor, 0.02f));
}

TEST_F(Drawing, OverlayShowsItsFiguresAtTheTopLeft) {
    buildMainMenu(world.engine());
    // y counts from the bottom, so 660 to 716 is the top of the 720 px frame.
    const Rect corner{{4.0f, 660.0f}, {470.0f, 716.0f}};
    const Color overlayText(0.85f, 1.0f, 0.85f);
    EXPECT_EQ(draw().count(corner, overlayText, 0.1f), 0);
    renderer->setOverlayVisible(true);
    EXPECT_GT(draw().count(corner, overlayText, 0.1f), 200);
}

TEST_F(Drawing, AScreenshotThatCannotBeWrittenFailsWithItsPath) {
    buildMainMenu(world.engine());
    auto& shots = world->subsystem<ScreenshotRequests>();
    TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir.path() + "/file", std::string("x")));
    const std::string bad = dir.path() + "/file/shot.png"; // its folder's place is taken by a file
    // This first render makes the request below fail on writing the file, not for want of a
    // renderer.
    renderer->render(world.engine());
    const int id = shots.request(bad);
    renderer->render(world.engine());
    ASSERT_EQ(shots.find(id)->state, ScreenshotRequests::State::Failed);
    EXPECT_NE(shots.find(id)->error.find(bad), std::string::npos);
}

} // namespace
} // namespace engine::testing
