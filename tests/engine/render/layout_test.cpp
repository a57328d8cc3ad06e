// The renderer's CPU side, no GPU needed: the atlas, fonts and their fallback, text layout,
// interface quads (fill, nine slices, fade groups), fitting the screen into a window, PNG
// files and screenshot requests without a renderer.
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/atlas.h"
#include "engine/render/font.h"
#include "engine/render/screenshot.h"
#include "engine/render/text_layout.h"
#include "engine/render/ui_batcher.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "tests/engine/render/gl_support.h"
#include "tests/engine/render/ui_fixtures.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine::testing {
namespace {

// Fills the atlas with mixed sizes, 5 to 27 wide and 4 to 22 high, until it refuses one, then
// compares the rects pairwise.
TEST(Atlas, AllocatedRectsStayInsideAndNeverOverlap) {
    Atlas atlas(256, 256);
    std::vector<AtlasRect> rects;
    for (int i = 0; i < 400; ++i) {
        auto r = atlas.allocate(5 + (i * 7) % 23, 4 + (i * 11) % 19);
        if (!r)
            break;
        rects.push_back(*r);
    }
    // Guards against an atlas that refuses early, which would leave too few rects for the overlap
    // check to mean much.
    ASSERT_GT(rects.size(), 50u);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const AtlasRect& a = rects[i];
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, 256);
        EXPECT_LE(a.y + a.height, 256);
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const AtlasRect& b = rects[j];
            // Two rects are apart when one ends at or before the other's start on either axis;
            // shared edges are allowed.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            ASSERT_TRUE(apart) << i << " and " << j;
        }
    }
}

TEST(Atlas, FullAtlasRefusesAndClearingMakesRoomAgain) {
    Atlas atlas(64, 64);
    EXPECT_FALSE(atlas.allocate(64, 10)); // no room for the gap
    EXPECT_FALSE(atlas.allocate(0, 10));
    while (atlas.allocate(20, 20)) {
    }
    EXPECT_FALSE(atlas.allocate(20, 20));
    // The generation has to change on clear(), since the space behind rects given out earlier is
    // handed out afresh.
    const auto generation = atlas.generation();
    atlas.clear();
    EXPECT_NE(atlas.generation(), generation);
    EXPECT_TRUE(atlas.allocate(20, 20));
}

// takeDirtyRows() reports the touched rows and forgets them, so a second call with no write in
// between returns false.
TEST(Atlas, OnlyWrittenRowsAreSentAgain) {
    Atlas atlas(64, 64);
    int first = 0, count = 0;
    ASSERT_TRUE(atlas.takeDirtyRows(first, count)); // all of it, once, at the start
    EXPECT_EQ(count, 64);
    EXPECT_FALSE(atlas.takeDirtyRows(first, count));
    auto r = atlas.allocate(4, 3);
    ASSERT_TRUE(r);
    // One byte per pixel: 4 wide by 3 high makes 12, with a row stride of 4.
    const std::vector<std::uint8_t> px(12, 255);
    atlas.write(*r, px.data(), 4);
    ASSERT_TRUE(atlas.takeDirtyRows(first, count));
    // The span covers exactly the rows of the written rect, not the whole 64.
    EXPECT_EQ(first, r->y);
    EXPECT_EQ(count, 3);
}

TEST(Fonts, AMissingFontFileFallsBackToTheBuiltInFontWithAWarning) {
    LogCapture log;
    FontSet set = FontSet::fromFiles("/nonexistent/DejaVuSans.ttf", "");
    ASSERT_TRUE(set.regular);
    EXPECT_TRUE(set.regular->isBuiltIn());
    EXPECT_TRUE(log.contains(LogLevel::Warning, "/nonexistent/DejaVuSans.ttf"));
    std::vector<std::uint8_t> coverage;
    const GlyphMetrics a = set.regular->glyph(U'A', 20.0f, &coverage);
    EXPECT_GT(a.width, 0);
    EXPECT_GT(a.advance, 0.0f);
    EXPECT_TRUE(std::any_of(coverage.begin(), coverage.end(), [](std::uint8_t v) { return v > 0; }));
}

TEST(Fonts, AFileThatIsNotAFontIsRefusedByName) {
    TempDir dir;
    const std::string path = dir.path() + "/broken.ttf";
    // The file exists and is readable, so the refusal has to come from its content.
    ASSERT_TRUE(writeFileAtomic(path, std::string(300, 'x')));
    std::string error;
    EXPECT_FALSE(FontFace::fromFile(path, error));
    EXPECT_NE(error.find("broken.ttf"), std::string::npos);
    EXPECT_FALSE(FontFace::fromMemory({1, 2, 3}, "tiny", error));
}

TEST(Fonts, TheDefaultFacesRasterizeTextAndReplaceUnknownCharacters) {
    FontSet set = FontSet::loadDefault();
    ASSERT_TRUE(set.regular);
    std::vector<std::uint8_t> coverage;
    const GlyphMetrics m = set.regular->glyph(U'M', 32.0f, &coverage);
    EXPECT_GT(m.height, 15);
    EXPECT_EQ(coverage.size(), static_cast<std::size_t>(m.width * m.height));
    // A private use code point serves as a character the faces lack; it must still take up room in
    // the line. Passing nullptr asks for the metrics without a bitmap.
    EXPECT_GT(set.regular->glyph(0x10FFFD, 32.0f, nullptr).advance, 0.0f);
    EXPECT_EQ(set.regular->glyph(U' ', 32.0f, nullptr).width, 0);
}

// Malformed input becomes U+FFFD and decoding goes on: a broken sequence followed by '(' keeps the
// '(' instead of swallowing it.
TEST(Utf8, DecodesCodePointsAndReplacesMalformedBytes) {
    struct Case {
        const char* text;
        std::vector<char32_t> expected;
    } cases[] = {
        {"Ab", {U'A', U'b'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {0xFFFD}},
        {"\xFF"
         "a",
         {0xFFFD, U'a'}},
        {"\xED\xA0\x80", {0xFFFD}},
        {"\xE2\x28\xA1", {0xFFFD, U'(', 0xFFFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<char32_t> got;
        const std::string_view s(c.text);
        // decodeUtf8() moves i past what it consumed; it must advance even on bad bytes or this
        // loop would not end.
        for (std::size_t i = 0; i < s.size();)
            got.push_back(decodeUtf8(s, i));
        EXPECT_EQ(got, c.expected);
    }
}

class Layout : public ::testing::Test {
protected:
    TextLayoutResult lay(const std::string& rich, Rect rect, TextAnchor anchor = TextAnchor::MiddleCenter,
                         int size = 20) {
        // Kept in a member because the input holds a pointer to the runs; the next call replaces
        // them.
        runs = parseRichText(rich, Color::white(), size);
        TextLayoutInput in;
        in.runs = &runs;
        in.rect = rect;
        in.anchor = anchor;
        TextLayoutResult out;
        layoutText(in, fonts, cache, out);
        return out;
    }
    // The order matters: members are built from the top down, and the cache takes the atlas.
    Atlas atlas{1024, 1024};
    GlyphCache cache{atlas};
    FontSet fonts = FontSet::loadDefault();
    std::vector<TextRun> runs;
};

TEST_F(Layout, LongTextWrapsAtSpacesInsideTheElementWidth) {
    const Rect rect{{100.0f, 100.0f}, {300.0f, 400.0f}};
    const TextLayoutResult r = lay("the quick brown fox jumps over the lazy dog again and again", rect);
    EXPECT_GT(r.lines, 2);
    for (const PlacedGlyph& g : r.glyphs) {
        // The 2 px of slack on both sides lets a glyph's box reach slightly past the rect's edge.
        EXPECT_GE(g.min.x, rect.min.x - 2.0f);
        EXPECT_LE(g.max.x, rect.max.x + 2.0f);
    }
    // With no space to break at, the word has to be split between letters to fit 80 px.
    const TextLayoutResult word = lay("Supercalifragilisticexpialidocious", {{0.0f, 0.0f}, {80.0f, 300.0f}});
    EXPECT_GT(word.lines, 2); // a word longer than the width is cut
    for (const PlacedGlyph& g : word.glyphs)
        EXPECT_LE(g.max.x, 82.0f);
}

// Turns an anchor into two distances that should be zero. For UpperLeft they are b.min.x - 200 and
// 400 - b.max.y; on a centred axis it is the difference between the two centres.
TEST_F(Layout, AnchorsPlaceTheTextInItsRect) {
    const Rect rect{{200.0f, 200.0f}, {600.0f, 400.0f}};
    struct Case {
        TextAnchor anchor;
        int col, row; // 0 left/upper, 1 centre, 2 right/lower
    } cases[] = {{TextAnchor::UpperLeft, 0, 0},  {TextAnchor::MiddleCenter, 1, 1},
                 {TextAnchor::LowerRight, 2, 2}, {TextAnchor::UpperRight, 2, 0},
                 {TextAnchor::LowerLeft, 0, 2},  {TextAnchor::MiddleLeft, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        const Rect b = lay("Hello", rect, c.anchor).bounds;
        const float x = c.col == 0   ? b.min.x - rect.min.x
                        : c.col == 1 ? b.center().x - rect.center().x
                                     : rect.max.x - b.max.x;
        // y grows upwards, so the upper row is measured from max.y.
        const float y = c.row == 0   ? rect.max.y - b.max.y
                        : c.row == 1 ? b.center().y - rect.center().y
                                     : b.min.y - rect.min.y;
        EXPECT_NEAR(x, 0.0f, 1.5f);
        EXPECT_NEAR(y, 0.0f, 1.5f);
    }
}

TEST_F(Layout, RichTextRunsKeepTheirColourSizeAndStyle) {
    const TextLayoutResult r =
        lay("A<color=#ff0000>B</color><size=40>C</size><i>D</i>", {{0.0f, 0.0f}, {600.0f, 200.0f}});
    ASSERT_EQ(r.glyphs.size(), 4u);
    EXPECT_EQ(r.glyphs[0].color, Color::white());
    EXPECT_EQ(r.glyphs[1].color, Color(1.0f, 0.0f, 0.0f, 1.0f));
    // Size 40 against the default 20 should be about double; 1.5 leaves room for the letters'
    // different shapes.
    EXPECT_GT(r.glyphs[2].max.y - r.glyphs[2].min.y, 1.5f * (r.glyphs[0].max.y - r.glyphs[0].min.y));
    EXPECT_TRUE(r.glyphs[3].italic);
    // One baseline: the glyphs sit on the same line, left to right.
    for (std::size_t i = 1; i < r.glyphs.size(); ++i)
        EXPECT_GT(r.glyphs[i].min.x, r.glyphs[i - 1].min.x);
}

TEST_F(Layout, NewlinesBreakAndHugeSizesAreClamped) {
    EXPECT_EQ(lay("one\ntwo\n\nfour", {{0.0f, 0.0f}, {600.0f, 600.0f}}).lines, 4);
    const TextLayoutResult huge = lay("<size=100000>W</size>", {{0.0f, 0.0f}, {4000.0f, 4000.0f}});
    ASSERT_EQ(huge.glyphs.size(), 1u);
    // At the asked size the glyph would be far larger than the 1024 px atlas; clamping keeps its
    // height within 520 px.
    EXPECT_LE(huge.glyphs[0].max.y - huge.glyphs[0].min.y, 520.0f);
    EXPECT_TRUE(lay("", {{0.0f, 0.0f}, {100.0f, 100.0f}}).glyphs.empty());
}

// Builds the interface's vertices in memory from a stepped world, four vertices to a quad.
class Quads : public ::testing::Test {
protected:
    std::vector<UiVertex> build() {
        world.step();
        std::vector<UiVertex> v;
        batcher.build(world.engine(), v);
        return v;
    }
    static Rect boundsOf(const std::vector<UiVertex>& v) {
        // Starts inverted so that the first vertex sets both corners; an empty list returns this
        // inverted rect.
        Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (const UiVertex& x : v) {
            r.min = glm::min(r.min, Vec2(x.x, x.y));
            r.max = glm::max(r.max, Vec2(x.x, x.y));
        }
        return r;
    }
    TestWorld world;
    Atlas atlas{2048, 2048};
    FontSet fonts = FontSet::loadDefault();
    UiBatcher batcher{atlas, fonts};
};

TEST_F(Quads, FillAmountCutsAnImageFromTheLeft) {
    GameObject& canvas = makeUiCanvas(world.engine(), "Canvas");
    GameObject& bar = makeUiElement(world.engine(), canvas, "Bar", {0.0f, 0.0f}, {400.0f, 40.0f});
    Image& img = bar.addComponent<Image>();
    for (float fill : {1.0f, 0.3f, 0.0f, 1.7f, -1.0f}) {
        SCOPED_TRACE(fill);
        img.fillAmount = fill;
        const auto v = build();
        // Out-of-range amounts are clamped: 1.7 draws as a full bar and -1 as none, with no quad
        // emitted rather than one of zero width.
        const float shown = std::clamp(fill, 0.0f, 1.0f);
        if (shown == 0.0f) {
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_EQ(v.size(), 4u);
        const Rect b = boundsOf(v);
        // A 400 px element centred on the 1280 px screen starts at 640 - 200 = 440; a fill of 0.3
        // puts the right edge at 560.
        EXPECT_FLOAT_EQ(b.min.x, 440.0f);
        EXPECT_FLOAT_EQ(b.max.x, 440.0f + 400.0f * shown);
    }
}

TEST_F(Quads, NineSlicedPanelsKeepTheirCornersAtAnySize) {
    GameObject& canvas = makeUiCanvas(world.engine(), "Canvas");
    GameObject& panel = makeUiElement(world.engine(), canvas, "Panel", {0.0f, 0.0f}, {400.0f, 100.0f});
    panel.addComponent<Image>().sprite = "UISprite";
    for (Vec2 size : {Vec2(400.0f, 100.0f), Vec2(60.0f, 300.0f)}) {
        panel.getComponent<RectTransform>()->setSizeDelta(size);
        const auto v = build();
        // Three by three slices with four vertices apiece, also when the panel is just 60 px wide.
        ASSERT_EQ(v.size(), 9u * 4u);
        // The first quad is the bottom-left corner: the same size whatever the panel's size.
        EXPECT_FLOAT_EQ(v[1].x - v[0].x, 8.0f);
        // Vertices 0 to 1 run along the bottom of the quad and 1 to 2 up its side.
        EXPECT_FLOAT_EQ(v[2].y - v[1].y, 8.0f);
        const Rect b = boundsOf(v);
        EXPECT_FLOAT_EQ(b.size().x, size.x);
        EXPECT_FLOAT_EQ(b.size().y, size.y);
    }
}

TEST_F(Quads, FadedAndUnknownSpritesAreHandled) {
    GameObject& canvas = makeUiCanvas(world.engine(), "Canvas");
    GameObject& a = makeUiElement(world.engine(), canvas, "A", {0.0f, 0.0f}, {100.0f, 100.0f});
    Image& img = a.addComponent<Image>();
    img.sprite = "NoSuchSprite";
    LogCapture log;
    // An unknown sprite still gives one quad, so the element stays visible.
    EXPECT_EQ(build().size(), 4u);
    build();
    EXPECT_EQ(log.count("NoSuchSprite"), 1u); // warned once, drawn plain
    // The message carries the object's path, which tells where the bad name was set.
    EXPECT_TRUE(log.contains("Canvas/A"));
    FadeGroup& fade = canvas.addComponent<FadeGroup>();
    fade.alpha = 0.0f;
    EXPECT_TRUE(build().empty());
    fade.alpha = 0.5f;
    img.color.a = 0.5f;
    const auto v = build();
    ASSERT_EQ(v.size(), 4u);
    // Group and image alpha multiply: 0.5 * 0.5 * 255 is 63.75, rounded to 64. Alpha sits in the
    // top byte of the packed colour.
    EXPECT_EQ(v[0].rgba >> 24, 64u); // 0.25 of 255
}

TEST_F(Quads, ATextIsDrawnAtItsAlignmentInItsRect) {
    GameObject& canvas = makeUiCanvas(world.engine(), "Canvas");
    GameObject& line = makeUiElement(world.engine(), canvas, "Line", {0.0f, 0.0f}, {800.0f, 120.0f});
    Text& text = line.addComponent<Text>();
    text.text = "Typed";
    text.fontSize = 26;
    text.alignment = TextAlignment::UpperLeft;
    const Rect left = boundsOf(build());
    const Rect rect = screenRectOf(line);
    EXPECT_NEAR(left.min.x, rect.min.x, 3.0f);
    // Looser than the x check, as glyph tops need not reach the top of their line.
    EXPECT_NEAR(left.max.y, rect.max.y, 8.0f);
    text.alignment = TextAlignment::MiddleCenter;
    const Rect centred = boundsOf(build());
    EXPECT_NEAR(centred.center().x, rect.center().x, 3.0f);
    EXPECT_NEAR(centred.center().y, rect.center().y, 8.0f);
}

TEST_F(Quads, TouchControlsAreLeftOutWhenHidden) {
    HudFixture hud = buildHud(world.engine(), 50.0f);
    const std::size_t all = build().size();
    batcher.showTouchControls = false;
    const auto v = build();
    EXPECT_LT(v.size(), all);
    // No vertex may lie inside a hidden control's rect; the 1 px inset ignores neighbours that
    // touch its border.
    for (GameObject* control : {hud.fire, hud.stick}) {
        const Rect r = screenRectOf(*control);
        for (const UiVertex& x : v)
            EXPECT_FALSE(x.x > r.min.x + 1 && x.x < r.max.x - 1 && x.y > r.min.y + 1 && x.y < r.max.y - 1);
    }
    EXPECT_FALSE(v.empty()); // the health bar and the cash text stay
}

// The smaller of the two scales wins and the rest becomes bars. For a 1600 x 1200 window the
// scales are 1.25 and 1.67, so the screen takes 1600 x 900 with (1200 - 900) / 2 = 150 left above
// and below. A zero window or screen width gives an empty viewport, not a division by zero.
TEST(Viewport, TheScreenIsFittedIntoTheWindowAndCentred) {
    struct Case {
        int tw, th, ww, wh;
        Viewport expected;
    } cases[] = {
        {1280, 720, 1280, 720, {0, 0, 1280, 720}},
        {1280, 720, 1920, 1080, {0, 0, 1920, 1080}},
        {1280, 720, 1600, 1200, {0, 150, 1600, 900}},
        {1280, 720, 2000, 720, {360, 0, 1280, 720}},
        {1280, 720, 0, 720, {0, 0, 0, 0}},
        {0, 720, 1280, 720, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Viewport v = fitViewport(c.tw, c.th, c.ww, c.wh);
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.width, c.expected.width);
        EXPECT_EQ(v.height, c.expected.height);
    }
}

TEST(Png, WrittenImagesReadBackOpaqueAndBadInputIsRefused) {
    TempDir dir;
    std::vector<std::uint8_t> rgba = {255, 0, 0, 10, 0, 255, 0, 255, 0, 0, 255, 0, 9, 9, 9, 128};
    std::string error;
    ASSERT_TRUE(writePng(dir.path() + "/a.png", rgba, 2, 2, error)) << error;
    const Pixels p = loadPng(dir.path() + "/a.png");
    ASSERT_EQ(p.width, 2);
    EXPECT_EQ(p.at(0, 1), Color(1.0f, 0.0f, 0.0f, 1.0f)); // top-left, written first
    // The fourth pixel went in with alpha 128 and comes back opaque.
    EXPECT_EQ(p.at(1, 0).a, 1.0f);
    // 3 x 2 pixels need 24 bytes and the buffer holds 16, so the mismatch is refused.
    EXPECT_FALSE(writePng(dir.path() + "/b.png", rgba, 3, 2, error));
    EXPECT_NE(error.find("b.png"), std::string::npos);
    // A folder that cannot exist: its parent is a file.
    ASSERT_TRUE(writeFileAtomic(dir.path() + "/file", std::string("x")));
    const std::string bad = dir.path() + "/file/c.png";
    EXPECT_FALSE(writePng(bad, rgba, 2, 2, error));
    EXPECT_NE(error.find(bad), std::string::npos);
}

// With no renderer to serve it, the request is settled inside request() itself. The id can still
// be looked up to read the reason, and nothing is left pending.
TEST(Screenshots, AHeadlessRunRefusesThemAtOnceSayingWhy) {
    TestWorld world;
    auto& shots = world->subsystem<ScreenshotRequests>();
    LogCapture log;
    const int id = shots.request("shot.png");
    ASSERT_TRUE(shots.find(id));
    EXPECT_EQ(shots.find(id)->state, ScreenshotRequests::State::Failed);
    EXPECT_NE(shots.find(id)->error.find("headless"), std::string::npos);
    EXPECT_TRUE(log.contains(LogLevel::Error, "shot.png"));
    EXPECT_TRUE(shots.pending().empty());
}

} // namespace
} // namespace engine::testing
