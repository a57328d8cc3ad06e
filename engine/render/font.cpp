/*
 * Turns code points into metrics and coverage bitmaps through two kinds of face: one reads
 * outlines from font data with stb_truetype, the other fills the quads of stb_easy_font. Both
 * derive a scale from the em size on each call and keep no per-size state, so one face serves many
 * sizes. The loaders at the end choose between them: findFace tries folders in order, fromFile
 * reads the bytes and passes them to fromMemory, and FontSet falls back to the built-in face when
 * the regular one fails.
 */
#include "engine/render/font.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <stb/stb_easy_font.h>

namespace engine {

namespace {

// stb_truetype keeps a pointer into the font bytes, so bytes_ must stay unchanged for as long as
// info_ is in use. init has to succeed before metrics or glyphs are asked for.
class TrueTypeFace final : public FontFace {
public:
    TrueTypeFace(std::vector<std::uint8_t> bytes, std::string name)
        : bytes_(std::move(bytes)), name_(std::move(name)) {}

    bool init(std::string& error) {
        // The header of a TrueType file alone takes 12 bytes, so shorter data is refused before
        // stb_truetype reads it.
        if (bytes_.size() < 12) {
            error = name_ + " is too short to be a font";
            return false;
        }
        // Index 0 gives offset 0 for a plain font file and the first font's offset for a
        // collection; a negative result means the data is not recognized.
        const int offset = stbtt_GetFontOffsetForIndex(bytes_.data(), 0);
        if (offset < 0 || static_cast<std::size_t>(offset) >= bytes_.size() ||
            !stbtt_InitFont(&info_, bytes_.data(), offset)) {
            error = name_ + " is not a TrueType font";
            return false;
        }
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
        ascent_ = ascent;
        descent_ = descent;
        gap_ = gap;
        // Glyph index 0 means not found. If the font has neither U+FFFD nor a question mark,
        // replacement_ stays 0, which is the font's own missing-glyph shape.
        replacement_ = stbtt_FindGlyphIndex(&info_, 0xFFFD);
        if (!replacement_)
            replacement_ = stbtt_FindGlyphIndex(&info_, '?');
        return true;
    }

    const std::string& name() const override { return name_; }
    bool isBuiltIn() const override { return false; }

    FontVMetrics verticalMetrics(float px) const override {
        const float s = scale(px);
        return {ascent_ * s, descent_ * s, gap_ * s};
    }

    GlyphMetrics glyph(char32_t codepoint, float px, std::vector<std::uint8_t>* coverage) const override {
        GlyphMetrics m;
        int index = stbtt_FindGlyphIndex(&info_, static_cast<int>(codepoint));
        // Control characters below 0x20 that the font lacks keep index 0 and do not take the
        // replacement glyph.
        if (!index && codepoint >= 0x20)
            index = replacement_;
        const float s = scale(px);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info_, index, &advance, &bearing);
        m.advance = advance * s;
        // The advance is already set, so a space still moves the pen. coverage is left untouched
        // on this path, so callers must go by width and height, not by the vector's size.
        if (stbtt_IsGlyphEmpty(&info_, index))
            return m;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The box is y-down with the baseline at 0, hence the sign change for yoff: y0 = -12 and
        // y1 = 3 give a height of 15 and a yoff of 12.
        stbtt_GetGlyphBitmapBox(&info_, index, s, s, &x0, &y0, &x1, &y1);
        m.width = std::max(0, x1 - x0);
        m.height = std::max(0, y1 - y0);
        m.xoff = static_cast<float>(x0);
        m.yoff = static_cast<float>(-y0);
        if (coverage && m.width > 0 && m.height > 0) {
            coverage->assign(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height), 0);
            stbtt_MakeGlyphBitmap(&info_, coverage->data(), m.width, m.height, m.width, s, s, index);
        }
        return m;
    }

    // The pair is looked up by the code points as given, so a character drawn with the replacement
    // glyph is not kerned as that glyph.
    float kerning(char32_t left, char32_t right, float px) const override {
        return stbtt_GetCodepointKernAdvance(&info_, static_cast<int>(left), static_cast<int>(right)) *
               scale(px);
    }

private:
    // Pixels per font unit, with the em mapped to px and not the ascent-to-descent height: 2048
    // units per em at 16 px gives 1/128.
    float scale(float px) const { return stbtt_ScaleForMappingEmToPixels(&info_, px); }

    std::vector<std::uint8_t> bytes_;
    std::string name_;
    stbtt_fontinfo info_{};
    int ascent_ = 0, descent_ = 0, gap_ = 0;
    int replacement_ = 0;
};

// stb_easy_font's segment font, rasterized at the asked size. Its cells are 12 units high
// with the baseline about 7 units below the top.
class StrokeFace final : public FontFace {
public:
    const std::string& name() const override { return name_; }
    bool isBuiltIn() const override { return true; }

    FontVMetrics verticalMetrics(float px) const override {
        // At 20 px one unit is 2 pixels, which gives an ascent of 16, a descent of -6 and a line
        // gap of 2.
        const float s = px / kUnitsPerEm;
        return {8.0f * s, -3.0f * s, 1.0f * s};
    }

    GlyphMetrics glyph(char32_t codepoint, float px, std::vector<std::uint8_t>* coverage) const override {
        // Code points outside 32 to 126 become '?', which also keeps a newline from reaching
        // stb_easy_font as a line break.
        char text[2] = {static_cast<char>(codepoint >= 32 && codepoint < 127 ? codepoint : '?'), 0};
        const float s = px / kUnitsPerEm;
        GlyphMetrics m;
        m.advance = static_cast<float>(stb_easy_font_width(text)) * s;
        if (text[0] == ' ')
            return m;
        // stb_easy_font writes four 16-byte vertices per quad, so 4096 bytes hold 64 quads; V
        // below mirrors that vertex layout. The buffer is per thread, so threads do not overwrite
        // each other's quads.
        static thread_local char buffer[64 * 64];
        const int quads = stb_easy_font_print(0.0f, 0.0f, text, nullptr, buffer, sizeof buffer);
        struct V {
            float x, y, z;
            unsigned char c[4];
        };
        const auto* v = reinterpret_cast<const V*>(buffer);
        float maxX = 0.0f, maxY = 0.0f;
        for (int i = 0; i < quads * 4; ++i) {
            maxX = std::max(maxX, v[i].x);
            maxY = std::max(maxY, v[i].y);
        }
        m.width = static_cast<int>(std::ceil(maxX * s)) + 1;
        m.height = static_cast<int>(std::ceil(maxY * s)) + 1;
        m.xoff = 0.0f;
        m.yoff = kBaseline * s;
        if (coverage) {
            coverage->assign(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height), 0);
            for (int q = 0; q < quads; ++q) {
                const V* c = v + q * 4;
                // Corners 0 and 2 are the quad's top-left and bottom-right. Rounding outwards
                // keeps thin strokes visible: at 5 px, a stroke from x = 3 to 4 spans 1.5 to 2.0
                // and fills column 1.
                const int x0 = static_cast<int>(std::floor(c[0].x * s));
                const int y0 = static_cast<int>(std::floor(c[0].y * s));
                const int x1 = std::max(x0 + 1, static_cast<int>(std::ceil(c[2].x * s)));
                const int y1 = std::max(y0 + 1, static_cast<int>(std::ceil(c[2].y * s)));
                for (int y = std::max(0, y0); y < std::min(m.height, y1); ++y)
                    for (int x = std::max(0, x0); x < std::min(m.width, x1); ++x)
                        (*coverage)[static_cast<std::size_t>(y * m.width + x)] = 255;
            }
        }
        return m;
    }

    float kerning(char32_t, char32_t, float) const override { return 0.0f; }

private:
    static constexpr float kUnitsPerEm = 10.0f;
    static constexpr float kBaseline = 7.0f;
    std::string name_ = "built-in stroke font";
};

// The order is the priority: the environment variable, when set and not empty, comes before the
// content and system folders.
std::vector<std::string> fontFolders() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("KARVOSSA_FONT_DIR"); env && *env)
        dirs.emplace_back(env);
    dirs.push_back(defaultContentDir() + "/fonts");
    dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
    dirs.emplace_back("/usr/share/fonts/dejavu");
    dirs.emplace_back("/usr/local/share/fonts");
    return dirs;
}

// Returns the first face that loads. A file that exists but cannot be used is logged and the
// search goes on; tried is filled only when no folder gave a face.
std::unique_ptr<FontFace> findFace(const std::string& file, std::string& tried) {
    for (const std::string& dir : fontFolders()) {
        const std::string path = dir + "/" + file;
        if (!fileExists(path))
            continue;
        std::string error;
        if (auto face = FontFace::fromFile(path, error))
            return face;
        Log::warning("font " + path + ": " + error);
    }
    for (const std::string& dir : fontFolders())
        tried += (tried.empty() ? "" : ", ") + dir;
    return nullptr;
}

} // namespace

std::unique_ptr<FontFace> FontFace::fromFile(const std::string& path, std::string& error) {
    auto bytes = readBinaryFile(path);
    if (!bytes) {
        error = path + " cannot be read";
        return nullptr;
    }
    // The path becomes the face's name, so the errors from init say which file was refused.
    return fromMemory(std::move(*bytes), path, error);
}

std::unique_ptr<FontFace> FontFace::fromMemory(std::vector<std::uint8_t> bytes, std::string name,
                                               std::string& error) {
    auto face = std::make_unique<TrueTypeFace>(std::move(bytes), std::move(name));
    if (!face->init(error))
        return nullptr;
    return face;
}

std::unique_ptr<FontFace> FontFace::builtIn() {
    return std::make_unique<StrokeFace>();
}

FontSet FontSet::loadDefault() {
    FontSet set;
    std::string tried;
    set.regular = findFace("DejaVuSans.ttf", tried);
    if (!set.regular) {
        Log::warning("font DejaVuSans.ttf not found (looked in " + tried +
                     "); text uses the built-in fallback font (install fonts-dejavu-core)");
        set.regular = FontFace::builtIn();
        // Leaves bold null without searching for it, so bold text is drawn from the same built-in
        // design as the regular text.
        return set;
    }
    std::string triedBold;
    set.bold = findFace("DejaVuSans-Bold.ttf", triedBold);
    if (!set.bold)
        Log::warning("font DejaVuSans-Bold.ttf not found (looked in " + triedBold +
                     "); bold text is drawn emboldened from the regular face");
    return set;
}

FontSet FontSet::fromFiles(const std::string& regularPath, const std::string& boldPath) {
    FontSet set;
    std::string error;
    set.regular = FontFace::fromFile(regularPath, error);
    if (!set.regular) {
        Log::warning("font " + error + "; text uses the built-in fallback font");
        set.regular = FontFace::builtIn();
        return set;
    }
    // An empty path means no bold file was asked for: bold stays null and nothing is logged.
    if (!boldPath.empty()) {
        set.bold = FontFace::fromFile(boldPath, error);
        if (!set.bold)
            Log::warning("font " + error + "; bold text is drawn emboldened from the regular face");
    }
    return set;
}

} // namespace engine
