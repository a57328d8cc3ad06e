// Laying out interface text: rich-text runs (bold, italic, colour, size) broken into lines
// that fit the element's width (at spaces; a word longer than the width is cut), aligned in
// the element's rect, and turned into glyph quads in screen pixels (origin bottom-left).
#pragma once

#include "engine/math/math.h"
#include "engine/render/glyph_cache.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"

#include <vector>

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct PlacedGlyph {
    Vec2 min{0.0f}; // bitmap corners, screen pixels
    Vec2 max{0.0f};
    AtlasRect rect;
    Color color;
    bool italic = false;
    bool embolden = false; // bold asked for but only the regular face is there
};

struct TextLayoutInput {
    const std::vector<TextRun>* runs = nullptr;
    Rect rect;          // screen pixels
    float scale = 1.0f; // screen pixels per reference unit (the canvas scale)
    TextAnchor anchor = TextAnchor::MiddleCenter;
    bool wrap = true;
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    Rect bounds; // of the laid-out lines (ink and advances)
    int lines = 0;
};

// Sizes are clamped to 1..512 pixels so that a stray <size=100000> cannot exhaust the atlas.
void layoutText(const TextLayoutInput& in, const FontSet& fonts, GlyphCache& cache, TextLayoutResult& out);

// Decodes one UTF-8 code point at i and advances i; malformed bytes give U+FFFD.
char32_t decodeUtf8(std::string_view s, std::size_t& i);

} // namespace engine
