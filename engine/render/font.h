// Font faces for interface text: TrueType files read with stb_truetype (DejaVu Sans from
// Debian's fonts-dejavu-core by default) and a built-in stroke font used when no font file
// can be read, so text always shows. A face rasterizes single glyphs to coverage bitmaps;
// the glyph cache (glyph_cache.h) keeps them in the atlas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Pixel metrics of one glyph at one size. The bitmap's top-left corner is at
// (pen.x + xoff, baseline - yoff) in a y-up screen: yoff is the height of the bitmap's top
// above the baseline.
struct GlyphMetrics {
    int width = 0;
    int height = 0;
    float xoff = 0.0f;
    float yoff = 0.0f;
    float advance = 0.0f;
};

struct FontVMetrics {
    float ascent = 0.0f;  // above the baseline, positive
    float descent = 0.0f; // below the baseline, negative
    float lineGap = 0.0f;
};

class FontFace {
public:
    virtual ~FontFace() = default;

    // A TrueType file; null with a reason when it cannot be read or is not a font.
    static std::unique_ptr<FontFace> fromFile(const std::string& path, std::string& error);
    static std::unique_ptr<FontFace> fromMemory(std::vector<std::uint8_t> bytes, std::string name,
                                                std::string& error);
    // The stroke font that needs no file. It has the printable ASCII characters.
    static std::unique_ptr<FontFace> builtIn();

    virtual const std::string& name() const = 0;
    virtual bool isBuiltIn() const = 0;
    // For an em of px pixels.
    virtual FontVMetrics verticalMetrics(float px) const = 0;
    // The glyph of a code point (the face's replacement glyph for one it lacks); the coverage
    // bitmap (width × height bytes) is written when asked for.
    virtual GlyphMetrics glyph(char32_t codepoint, float px, std::vector<std::uint8_t>* coverage) const = 0;
    virtual float kerning(char32_t left, char32_t right, float px) const = 0;
};

// The regular and bold faces of interface text. A missing file is logged once as a warning
// and replaced: the bold face by the regular one (drawn emboldened), the regular face by the
// built-in font.
struct FontSet {
    std::unique_ptr<FontFace> regular;
    std::unique_ptr<FontFace> bold; // may be null: draw the regular face emboldened

    // Looks for the DejaVu Sans files in $KARVOSSA_FONT_DIR, content/fonts and the system
    // font folders.
    static FontSet loadDefault();
    static FontSet fromFiles(const std::string& regularPath, const std::string& boldPath);
};

} // namespace engine
