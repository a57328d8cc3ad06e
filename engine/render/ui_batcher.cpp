/*
 * Walks the interface's draw order and appends four vertices per quad to the caller's list,
 * choosing by element type between images, render-target images and texts. Atlas images and plain
 * rectangles end in addQuad, which does the fill cut, while texts pass through layoutText and
 * become quads in addGlyphs. The public drawing calls go through prepare first, because the
 * sprites have to belong to the atlas's current generation. runs_ and layout_ are scratch space,
 * overwritten by the next text. Render-target quads are found by their index in the list, so the
 * list has to hold whole groups of four vertices.
 */
#include "engine/render/ui_batcher.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/touch_controls.h"
#include "engine/render/render_target_image.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Sprite texels per reference unit: the shapes are drawn at twice the density they show at.
constexpr float kSpriteDensity = 2.0f;
} // namespace

// Both references are kept and the glyph cache shares the sprites' atlas, so the atlas and the
// fonts have to outlive the batcher.
UiBatcher::UiBatcher(Atlas& atlas, FontSet& fonts) : atlas_(atlas), fonts_(fonts), glyphs_(atlas) {}

bool UiBatcher::prepare() {
    // atlasGeneration_ starts at ~0u, so the first call builds the sprites unless the atlas is at
    // that very value; with an unchanged generation a call costs one comparison.
    if (atlasGeneration_ == atlas_.generation())
        return true;
    atlasGeneration_ = atlas_.generation();
    return sprites_.build(atlas_);
}

bool UiBatcher::isTouchControl(const Graphic& g) const {
    const GameObject& obj = g.gameObject();
    return obj.getComponentInParent<TouchStick>() || obj.getComponentInParent<TouchLookPad>() ||
           obj.getComponentInParent<TouchButton>();
}

// A button that cannot be pressed is drawn greyed, with its label (a locked level, a
// refused button); a whole HUD locked by a fade group keeps its colours.
Color UiBatcher::tintOf(const Graphic& g) const {
    // Only buttons: a slider that only shows a value (a health bar) is not pressed either.
    for (const GameObject* o = &g.gameObject(); o; o = o->parent())
        if (const Selectable* s = o->getComponent<Selectable>())
            return !dynamic_cast<const Button*>(s) || s->interactable ? Color::white() : disabledTint;
    // Reached when neither the element nor an ancestor has a Selectable. Otherwise the nearest one
    // has decided above, so a slider nested in a greyed button stays white.
    return Color::white();
}

// The walk goes on to the top of the hierarchy and keeps the last canvas met, so a nested canvas
// does not change the scale. No canvas, or a factor that is zero, negative or not finite, gives 1.
float UiBatcher::canvasScale(const Graphic& g) const {
    const GameObject* obj = &g.gameObject();
    const Canvas* root = nullptr;
    for (const GameObject* o = obj; o; o = o->parent())
        if (const Canvas* c = o->getComponent<Canvas>())
            root = c;
    const float s = root ? root->scaleFactor() : 1.0f;
    return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

void UiBatcher::build(Engine& engine, std::vector<UiVertex>& out) {
    // The count and the target list start afresh, but out is only appended to; target indices
    // therefore include quads the caller had put there before.
    elements_ = 0;
    targets_.clear();
    if (!prepare())
        return;
    UiSystem& ui = engine.subsystem<UiSystem>();
    for (Graphic* g : ui.drawOrder()) {
        if (!g || !g->isActiveAndEnabled())
            continue;
        if (!showTouchControls && isTouchControl(*g))
            continue;
        if (const auto* image = dynamic_cast<const Image*>(g))
            addImage(*image, out);
        else if (const auto* target = dynamic_cast<const RenderTargetImage*>(g))
            addTargetImage(*target, out);
        else if (const auto* text = dynamic_cast<const Text*>(g))
            addTextElement(*text, out);
        else
            continue;
        // Counts elements handed to an add method, including those that then emit nothing because
        // they are transparent or empty.
        ++elements_;
    }
    addFocus(engine, out);
}

// The menu focus: a frame around the selected control, drawn over everything.
void UiBatcher::addFocus(Engine& engine, std::vector<UiVertex>& out) {
    UiSystem& ui = engine.subsystem<UiSystem>();
    if (!ui.focusShown())
        return;
    GameObject* g = ui.selected();
    const RectTransform* rt = g ? g->getComponent<RectTransform>() : nullptr;
    if (!rt)
        return;
    // canvasScale climbs from a Graphic, so a selected control without one gets its frame at scale
    // 1.
    const Graphic* graphic = g->getComponent<Graphic>();
    const float s = graphic ? canvasScale(*graphic) : 1.0f;
    const float gap = 4.0f * s, width = 3.0f * s;
    Rect r = rt->screenRect();
    r.min -= Vec2(gap);
    r.max += Vec2(gap);
    // Four bars inside the grown rectangle: bottom, top, left, right. The corners are covered by
    // two bars each, which does not show while focusColor is opaque.
    addRect({r.min, {r.max.x, r.min.y + width}}, focusColor, out);
    addRect({{r.min.x, r.max.y - width}, r.max}, focusColor, out);
    addRect({r.min, {r.min.x + width, r.max.y}}, focusColor, out);
    addRect({{r.max.x - width, r.min.y}, r.max}, focusColor, out);
}

// uv holds left, top, right and bottom texel edges, in that order. The cut moves the right edge
// and its texture coordinate by the same share, so the picture is cropped and not squeezed: a quad
// from x 0 to 200 with u 10 to 50 and clipX 50 gets t = 0.25 and ends at u 20. A quad wholly right
// of clipX is dropped.
void UiBatcher::addQuad(Vec2 min, Vec2 max, Vec4 uv, std::uint32_t rgba, float clipX,
                        std::vector<UiVertex>& out) {
    if (max.x <= min.x || max.y <= min.y || clipX <= min.x)
        return;
    if (clipX < max.x) {
        const float t = (clipX - min.x) / (max.x - min.x);
        uv.z = uv.x + (uv.z - uv.x) * t;
        max.x = clipX;
    }
    const float iw = 1.0f / static_cast<float>(atlas_.width());
    const float ih = 1.0f / static_cast<float>(atlas_.height());
    // Atlas rows grow downwards in texel space; the quad's bottom samples the bitmap's last row.
    out.push_back({min.x, min.y, uv.x * iw, uv.w * ih, rgba});
    out.push_back({max.x, min.y, uv.z * iw, uv.w * ih, rgba});
    out.push_back({max.x, max.y, uv.z * iw, uv.y * ih, rgba});
    out.push_back({min.x, max.y, uv.x * iw, uv.y * ih, rgba});
}

void UiBatcher::addRect(const Rect& r, const Color& c, std::vector<UiVertex>& out) {
    if (!prepare())
        return;
    // Written as negated comparisons so that a NaN corner is rejected along with an empty
    // rectangle.
    if (!(r.max.x > r.min.x) || !(r.max.y > r.min.y))
        return;
    const AtlasRect& w = sprites_.white().rect;
    // Runs from the centre of texel 1 to the centre of texel 2, so linear filtering reads nothing
    // outside the white patch. Passing the right edge as clipX means no cut.
    const Vec4 uv(w.x + 1.5f, w.y + 1.5f, w.x + 2.5f, w.y + 2.5f);
    addQuad(r.min, r.max, uv, packColor(c), r.max.x, out);
}

void UiBatcher::addTargetImage(const RenderTargetImage& image, std::vector<UiVertex>& out) {
    const float alpha = image.effectiveAlpha();
    const Rect& r = image.screenRect();
    if (alpha <= 0.0f || !(r.max.x > r.min.x) || !(r.max.y > r.min.y))
        return;
    Color c = image.color;
    c.a = alpha;
    const std::uint32_t rgba = packColor(c);
    // Has to come before the vertices are pushed: with 40 vertices in the list the new quad is
    // number 10. The image pointer is not owned and stays listed until the next build.
    targets_.push_back({out.size() / 4, &image});
    out.push_back({r.min.x, r.min.y, 0.0f, 0.0f, rgba});
    out.push_back({r.max.x, r.min.y, 1.0f, 0.0f, rgba});
    out.push_back({r.max.x, r.max.y, 1.0f, 1.0f, rgba});
    out.push_back({r.min.x, r.max.y, 0.0f, 1.0f, rgba});
}

void UiBatcher::addImage(const Image& image, std::vector<UiVertex>& out) {
    const float alpha = image.effectiveAlpha();
    if (alpha <= 0.0f)
        return;
    const Rect& r = image.screenRect();
    if (!(r.max.x > r.min.x) || !(r.max.y > r.min.y))
        return;
    const Sprite* sprite = sprites_.find(image.sprite);
    if (!sprite) {
        // insert reports whether the name is new, so each unknown name is logged once per batcher
        // and not every frame.
        if (warnedSprites_.insert(image.sprite).second)
            Log::warning("Image " + image.gameObject().path() + ": unknown sprite \"" + image.sprite +
                         "\"; drawn as a plain rectangle");
        sprite = &sprites_.white();
    }
    Color c = image.color;
    // The effective alpha replaces the colour's own alpha; the tint is multiplied in afterwards.
    c.a = alpha;
    const Color tint = tintOf(image);
    c.r *= tint.r;
    c.g *= tint.g;
    c.b *= tint.b;
    c.a *= tint.a;
    const std::uint32_t rgba = packColor(c);
    const float fill = clamp01(isFinite(image.fillAmount) ? image.fillAmount : 1.0f);
    if (fill <= 0.0f)
        return;
    // One cut position serves all the quads of the image. With fill 0.25, a rectangle from x 100
    // to 300 is cut at 150, so a panel's right border appears only once the fill reaches it.
    const float clipX = r.min.x + (r.max.x - r.min.x) * fill;
    const AtlasRect& a = sprite->rect;
    // Sprites this small are drawn as a flat patch from their inner texels.
    if (sprite == &sprites_.white() || a.width <= 4) {
        const Vec4 uv(a.x + 1.5f, a.y + 1.5f, a.x + 2.5f, a.y + 2.5f);
        addQuad(r.min, r.max, uv, rgba, clipX, out);
        return;
    }
    // Half a texel inside the sprite's edge keeps the gap around it out of the filter.
    const float u0 = a.x + 0.5f, u1 = a.x + a.width - 0.5f;
    const float vTop = a.y + 0.5f, vBottom = a.y + a.height - 0.5f;
    if (!sprite->sliced()) {
        addQuad(r.min, r.max, {u0, vTop, u1, vBottom}, rgba, clipX, out);
        return;
    }
    // Nine slices: borders keep their size (scaled with the canvas), the middle stretches.
    const float s = canvasScale(image) / kSpriteDensity;
    const Vec2 size = r.size();
    float bl = sprite->border.x * s, bb = sprite->border.y * s, br = sprite->border.z * s,
          bt = sprite->border.w * s;
    // Borders that do not fit shrink together, so the slices never overlap. Two 24-texel borders
    // at canvas scale 1 are 12 pixels each; in a width of 18 k is 0.75 and each becomes 9.
    if (bl + br > size.x) {
        const float k = size.x / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bb + bt > size.y) {
        const float k = size.y / (bb + bt);
        bb *= k;
        bt *= k;
    }
    const float xs[4] = {r.min.x, r.min.x + bl, r.max.x - br, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + bb, r.max.y - bt, r.max.y};
    // The inner cuts need no half-texel inset, since the texels on both sides of them belong to
    // the sprite.
    const float us[4] = {u0, a.x + sprite->border.x, a.x + a.width - sprite->border.z, u1};
    // Texel rows run downwards: the bottom of the shape is at the bitmap's last rows.
    const float vs[4] = {vBottom, a.y + a.height - sprite->border.y, a.y + sprite->border.w, vTop};
    // vs runs from bottom to top while addQuad wants the top first, hence vs[j + 1] before vs[j].
    // Slices of zero size, from a missing border, are dropped there.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            addQuad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j + 1], us[i + 1], vs[j]}, rgba, clipX,
                    out);
}

void UiBatcher::addTextElement(const Text& text, std::vector<UiVertex>& out) {
    const float groupAlpha = FadeGroup::alphaAt(text.gameObject());
    if (groupAlpha <= 0.0f || text.text.empty())
        return;
    runs_ = text.runs();
    TextLayoutInput in;
    in.runs = &runs_;
    in.rect = text.screenRect();
    in.scale = canvasScale(text);
    // The cast relies on the text's alignment values having the same order as TextAnchor.
    in.anchor = static_cast<TextAnchor>(static_cast<int>(text.alignment));
    layoutText(in, fonts_, glyphs_, layout_);
    addGlyphs(layout_, groupAlpha, out, tintOf(text));
}

void UiBatcher::addText(const std::string& text, int px, const Rect& r, TextAnchor anchor, const Color& c,
                        std::vector<UiVertex>& out) {
    if (!prepare())
        return;
    // in.scale keeps its default of 1 below, so px is taken as screen pixels whatever the canvas
    // scale.
    runs_.assign(1, TextRun{text, false, false, c, px});
    TextLayoutInput in;
    in.runs = &runs_;
    in.rect = r;
    in.anchor = anchor;
    in.wrap = false;
    layoutText(in, fonts_, glyphs_, layout_);
    addGlyphs(layout_, 1.0f, out);
}

void UiBatcher::addGlyphs(const TextLayoutResult& layout, float alpha, std::vector<UiVertex>& out, Color tint) {
    const float iw = 1.0f / static_cast<float>(atlas_.width());
    const float ih = 1.0f / static_cast<float>(atlas_.height());
    for (const PlacedGlyph& g : layout.glyphs) {
        Color c = g.color;
        c.r *= tint.r;
        c.g *= tint.g;
        c.b *= tint.b;
        // A run's alpha is clamped before the fades apply: an opaque run in a group at 0.5 under a
        // tint alpha of 0.7 ends at 0.35.
        c.a = clamp01(c.a) * alpha * tint.a;
        if (c.a <= 0.0f)
            continue;
        const std::uint32_t rgba = packColor(c);
        const float u0 = static_cast<float>(g.rect.x) * iw,
                    u1 = static_cast<float>(g.rect.x + g.rect.width) * iw;
        const float vt = static_cast<float>(g.rect.y) * ih,
                    vb = static_cast<float>(g.rect.y + g.rect.height) * ih;
        // Italic moves only the top corners, by a fifth of the bitmap's height: 4 pixels for a
        // 20-pixel glyph.
        const float shear = g.italic ? 0.2f * (g.max.y - g.min.y) : 0.0f;
        const int passes = g.embolden ? 2 : 1;
        // Missing bold is imitated by drawing the glyph again slightly to the right: 1.25 pixels
        // for a 20-pixel bitmap, and at least one pixel for small ones.
        const float step = std::max(1.0f, (g.max.y - g.min.y) / 16.0f);
        for (int p = 0; p < passes; ++p) {
            const float dx = static_cast<float>(p) * step;
            out.push_back({g.min.x + dx, g.min.y, u0, vb, rgba});
            out.push_back({g.max.x + dx, g.min.y, u1, vb, rgba});
            out.push_back({g.max.x + dx + shear, g.max.y, u1, vt, rgba});
            out.push_back({g.min.x + dx + shear, g.max.y, u0, vt, rgba});
        }
    }
}

} // namespace engine
