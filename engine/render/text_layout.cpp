/*
 * Lays out styled text in a rectangle as positioned glyph quads, with y growing upwards.
 * layoutText() passes the data through three stages: shapeRuns() makes one item per code point,
 * breakLines() cuts the items into lines and has measureLine() set their pen positions, and
 * placeLines() aligns the lines and emits the quads. Items hold pointers to cached glyphs and
 * faces, so these must stay in place until the layout is finished.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int kMinPx = 1;
constexpr int kMaxPx = 512;

// glyph is null for a newline, which ends a line and belongs to none.
struct Item {
    char32_t cp;
    const FontFace* face;
    const CachedGlyph* glyph;
    int px;
    float x; // pen position within the line
    Color color;
    bool italic, embolden;
};

// The range is half open. Spaces trimmed at a wrap lie between two ranges and are in neither line.
// descent is negative, below the baseline.
struct Line {
    std::size_t begin, end; // items
    float width;
    float ascent, descent, gap;
};

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

} // namespace

// i must be inside s on entry. At least one byte is consumed per call, so a loop over damaged text
// still ends; malformed input yields U+FFFD.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    // The lead byte's high bits tell how many bytes follow, and the mask keeps its payload bits.
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call decodes it as a start of its own.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Surrogate values and those past the end of Unicode are not characters, even when the bytes
    // are well formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

namespace {

// The runs as items, one per code point, with their glyphs; returns the largest pixel size.
int shapeRuns(const TextLayoutInput& in, const FontSet& fonts, GlyphCache& cache, float scale,
              std::vector<Item>& items) {
    int basePx = kMinPx;
    for (const TextRun& run : *in.runs) {
        const float wanted = static_cast<float>(run.size) * scale;
        const int px =
            std::clamp(static_cast<int>(std::lround(std::isfinite(wanted) ? wanted : 0.0f)), kMinPx, kMaxPx);
        basePx = std::max(basePx, px);
        // Without a bold face the regular one stands in, and the item is flagged so that it can be
        // thickened when drawn.
        const FontFace* face = run.bold && fonts.bold ? fonts.bold.get() : fonts.regular.get();
        const bool embolden = run.bold && !fonts.bold;
        for (std::size_t i = 0; i < run.text.size();) {
            const char32_t cp = decodeUtf8(run.text, i);
            // Dropped so that a CR LF pair breaks the line once and leaves no glyph.
            if (cp == U'\r')
                continue;
            const CachedGlyph* g = cp == U'\n' ? nullptr : &cache.get(*face, cp, px);
            items.push_back({cp, face, g, px, 0.0f, run.color, run.italic, embolden});
        }
    }
    return basePx;
}

// Pen positions of a line's items (with kerning), its inked width and its vertical metrics;
// an empty line takes the regular face's at the base size.
Line measureLine(std::vector<Item>& items, std::size_t begin, std::size_t end, const FontSet& fonts,
                 int basePx) {
    Line l{begin, end, 0.0f, 0.0f, 0.0f, 0.0f};
    float x = 0.0f;
    float inkEnd = 0.0f;
    for (std::size_t k = begin; k < end; ++k) {
        Item& it = items[k];
        // Kerning applies only between neighbours of the same face and size; the first item of a
        // line has no left neighbour.
        if (k > begin && items[k - 1].face == it.face && items[k - 1].px == it.px)
            x += it.face->kerning(items[k - 1].cp, it.cp, static_cast<float>(it.px));
        it.x = x;
        if (it.glyph) {
            x += it.glyph->metrics.advance;
            // Trailing spaces move the pen but not the width, so they do not shift centred or
            // right-aligned lines.
            if (!isSpace(it.cp))
                inkEnd = x;
        }
        const FontVMetrics vm = it.face->verticalMetrics(static_cast<float>(it.px));
        l.ascent = std::max(l.ascent, vm.ascent);
        l.descent = std::min(l.descent, vm.descent);
        l.gap = std::max(l.gap, vm.lineGap);
    }
    // No item gave any height, as on a blank line, which still has to take up room.
    if (l.ascent == 0.0f && l.descent == 0.0f) {
        const FontVMetrics vm = fonts.regular->verticalMetrics(static_cast<float>(basePx));
        l.ascent = vm.ascent;
        l.descent = vm.descent;
        l.gap = vm.lineGap;
    }
    l.width = inkEnd;
    return l;
}

// Lines: breaks at newlines and, when wrapping, greedily at spaces (a word longer than the
// width is cut where it overflows).
std::vector<Line> breakLines(std::vector<Item>& items, bool wrap, float maxWidth, const FontSet& fonts,
                             int basePx) {
    std::vector<Line> lines;
    std::size_t lineStart = 0;
    float x = 0.0f;
    std::size_t lastBreak = 0; // first item after the last space of the line, 0 for none
    for (std::size_t k = 0; k < items.size(); ++k) {
        Item& it = items[k];
        if (it.cp == U'\n') {
            lines.push_back(measureLine(items, lineStart, k, fonts, basePx));
            lineStart = k + 1;
            x = 0.0f;
            lastBreak = 0;
            continue;
        }
        const float advance = it.glyph ? it.glyph->metrics.advance : 0.0f;
        // Half a pixel of slack absorbs rounding. Spaces may hang over the edge, and k > lineStart
        // gives each line at least one item even when the width is 0.
        if (wrap && !isSpace(it.cp) && x + advance > maxWidth + 0.5f && k > lineStart) {
            // A break at or before the line's start is of no use, so the word is cut at the
            // current item instead.
            const std::size_t cut = lastBreak > lineStart ? lastBreak : k;
            std::size_t end = cut;
            while (end > lineStart && isSpace(items[end - 1].cp))
                --end;
            lines.push_back(measureLine(items, lineStart, end, fonts, basePx));
            lineStart = cut;
            lastBreak = 0;
            x = 0.0f;
            // Items after the cut move to the new line, so their advances are summed again. For
            // "ab cd" with advances of 10 and width 45, d would end at 50: the line becomes "ab",
            // c gives x = 10, and d then makes it 20.
            for (std::size_t j = cut; j < k; ++j)
                x += items[j].glyph ? items[j].glyph->metrics.advance : 0.0f;
        }
        x += advance;
        if (isSpace(it.cp))
            lastBreak = k + 1;
    }
    // Runs even with nothing left, so empty text counts as one line and a final newline opens a
    // further, blank one.
    lines.push_back(measureLine(items, lineStart, items.size(), fonts, basePx));
    return lines;
}

// The top of the block of lines for the anchor's row.
float blockTop(const TextLayoutInput& in, const std::vector<Line>& lines) {
    float blockHeight = 0.0f;
    // The gap counts only between lines. Two lines with ascent 12, descent -4 and gap 2 make 16 +
    // 2 + 16 = 34.
    for (std::size_t i = 0; i < lines.size(); ++i)
        blockHeight += lines[i].ascent - lines[i].descent + (i + 1 < lines.size() ? lines[i].gap : 0.0f);
    // Relies on the anchor values running row by row, three to a row; the column in placeLines()
    // depends on the same order.
    const int row = static_cast<int>(in.anchor) / 3; // 0 upper, 1 middle, 2 lower
    if (row == 1)
        return in.rect.center().y + blockHeight * 0.5f;
    if (row == 2)
        return in.rect.min.y + blockHeight;
    return in.rect.max.y;
}

// Glyph quads on whole pixels, each line aligned by the anchor's column; the bounds of the inked
// lines.
void placeLines(const TextLayoutInput& in, const std::vector<Item>& items, const std::vector<Line>& lines,
                TextLayoutResult& out) {
    const int col = static_cast<int>(in.anchor) % 3; // 0 left, 1 centre, 2 right
    float y = blockTop(in, lines);
    bool anyBounds = false;
    for (const Line& l : lines) {
        // Only the baseline is rounded, not y, so rounding errors do not add up from line to line.
        const float baseline = std::round(y - l.ascent);
        float left = in.rect.min.x;
        if (col == 1)
            left = in.rect.center().x - l.width * 0.5f;
        else if (col == 2)
            left = in.rect.max.x - l.width;
        left = std::round(left);
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const Item& it = items[k];
            // An item without a quad leaves a space, because its advance is already in the
            // positions of those after it.
            if (!it.glyph || !it.glyph->placed)
                continue;
            const GlyphMetrics& m = it.glyph->metrics;
            PlacedGlyph g;
            // yoff is the height of the glyph's top edge above the baseline, so the bottom edge
            // lies the bitmap's height below that.
            g.min = {left + it.x + m.xoff, baseline + m.yoff - static_cast<float>(m.height)};
            g.max = {g.min.x + static_cast<float>(m.width), baseline + m.yoff};
            g.rect = it.glyph->rect;
            g.color = it.color;
            g.italic = it.italic;
            g.embolden = it.embolden;
            out.glyphs.push_back(g);
        }
        const Rect lineRect{{left, baseline + l.descent}, {left + l.width, baseline + l.ascent}};
        // The first line is assigned rather than merged, or the empty default rectangle would pull
        // the bounds to the origin.
        if (!anyBounds) {
            out.bounds = lineRect;
            anyBounds = true;
        } else {
            out.bounds.min = glm::min(out.bounds.min, lineRect.min);
            out.bounds.max = glm::max(out.bounds.max, lineRect.max);
        }
        y -= l.ascent - l.descent + l.gap;
    }
}

} // namespace

void layoutText(const TextLayoutInput& in, const FontSet& fonts, GlyphCache& cache, TextLayoutResult& out) {
    // Cleared before the early return, so a reused result never keeps the previous text.
    out.glyphs.clear();
    out.bounds = {};
    out.lines = 0;
    if (!in.runs || !fonts.regular)
        return;
    const float scale = std::isfinite(in.scale) && in.scale > 0.0f ? in.scale : 1.0f;
    const float maxWidth = std::max(0.0f, in.rect.size().x);
    std::vector<Item> items;
    const int basePx = shapeRuns(in, fonts, cache, scale, items);
    const std::vector<Line> lines = breakLines(items, in.wrap, maxWidth, fonts, basePx);
    out.lines = static_cast<int>(lines.size());
    placeLines(in, items, lines, out);
}

} // namespace engine
