// Glyphs rasterized once per face, code point and pixel size and kept in the atlas. When the
// atlas is cleared (it filled up), every entry is forgotten and made again on demand.
#pragma once

#include "engine/render/atlas.h"
#include "engine/render/font.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

struct CachedGlyph {
    GlyphMetrics metrics;
    AtlasRect rect;      // empty for blank glyphs (a space)
    bool placed = false; // the bitmap is in the atlas
};

class GlyphCache {
public:
    explicit GlyphCache(Atlas& atlas) : atlas_(atlas) {}

    // The glyph, rasterized on first use. When the atlas has no room, the metrics are still
    // right but placed stays false, and overflowed() reports it until the next clear.
    const CachedGlyph& get(const FontFace& face, char32_t codepoint, int px);
    bool overflowed() const { return overflowed_; }
    std::size_t size() const { return glyphs_.size(); }

private:
    struct Key {
        const FontFace* face;
        char32_t codepoint;
        int px;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.face) ^
                   (static_cast<std::size_t>(k.codepoint) * 0x9E3779B97F4A7C15ull) ^
                   (static_cast<std::size_t>(k.px) << 40);
        }
    };

    Atlas& atlas_;
    std::unordered_map<Key, CachedGlyph, KeyHash> glyphs_;
    std::vector<std::uint8_t> scratch_;
    std::uint32_t generation_ = ~0u;
    bool overflowed_ = false;
};

} // namespace engine
