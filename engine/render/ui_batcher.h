// Turns the interface of the loaded scenes into one list of quads, back to front in the event
// system's draw order: images (plain, sprite, nine-sliced panels, filled from the left by their
// fill amount), texts, the menu focus frame over the selected control and, optionally, the
// debug overlay. Controls that cannot be pressed are drawn greyed. Everything samples the one atlas, so
// the whole interface is a single draw call, except the images of render targets: their quads
// (texture coordinates 0..1) are listed apart, to be drawn with their own texture between the
// runs of atlas quads. Pure CPU work: no GPU is needed to build it.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/atlas.h"
#include "engine/render/font.h"
#include "engine/render/glyph_cache.h"
#include "engine/render/gpu_device.h"
#include "engine/render/sprites.h"
#include "engine/render/text_layout.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

class Graphic;
class Image;
class RenderTargetImage;
class Text;

// A quad of the list that shows a render target instead of sampling the atlas.
struct UiTargetQuad {
    std::size_t quad;
    const RenderTargetImage* image;
};

class UiBatcher {
public:
    UiBatcher(Atlas& atlas, FontSet& fonts);

    // Rebuilds the sprites after the atlas was cleared. False when they do not fit.
    bool prepare();

    // Appends the quads of every drawn interface element.
    void build(Engine& engine, std::vector<UiVertex>& out);
    // A filled rectangle and a text in screen pixels (the debug overlay draws with these).
    void addRect(const Rect& r, const Color& c, std::vector<UiVertex>& out);
    void addText(const std::string& text, int px, const Rect& r, TextAnchor anchor, const Color& c,
                 std::vector<UiVertex>& out);

    // Touch controls (the stick, look pad and touch buttons and everything under them) are
    // left out unless shown.
    bool showTouchControls = true;
    // The colour multiplied into a control that cannot be pressed, and the menu focus frame.
    Color disabledTint{0.5f, 0.5f, 0.5f, 0.7f};
    Color focusColor{1.0f, 0.85f, 0.2f, 1.0f};

    GlyphCache& glyphs() { return glyphs_; }
    const SpriteLibrary& sprites() const { return sprites_; }
    std::size_t lastElementCount() const { return elements_; }
    // The render-target quads of the last build, in draw order.
    const std::vector<UiTargetQuad>& targetQuads() const { return targets_; }

private:
    void addImage(const Image& image, std::vector<UiVertex>& out);
    void addTargetImage(const RenderTargetImage& image, std::vector<UiVertex>& out);
    void addTextElement(const Text& text, std::vector<UiVertex>& out);
    void addGlyphs(const TextLayoutResult& layout, float alpha, std::vector<UiVertex>& out,
                   Color tint = Color::white());
    Color tintOf(const Graphic& g) const;
    void addFocus(Engine& engine, std::vector<UiVertex>& out);
    // A quad with atlas texel coordinates (u0, v0 bottom-left .. u1, v1 top-right), cut at clipX.
    void addQuad(Vec2 min, Vec2 max, Vec4 uv, std::uint32_t rgba, float clipX, std::vector<UiVertex>& out);
    bool isTouchControl(const Graphic& g) const;
    float canvasScale(const Graphic& g) const;

    Atlas& atlas_;
    FontSet& fonts_;
    SpriteLibrary sprites_;
    GlyphCache glyphs_;
    TextLayoutResult layout_;
    std::vector<TextRun> runs_;
    std::unordered_set<std::string> warnedSprites_;
    std::uint32_t atlasGeneration_ = ~0u;
    std::size_t elements_ = 0;
    std::vector<UiTargetQuad> targets_;
};

} // namespace engine
