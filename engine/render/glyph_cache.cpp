/*
 * Serves glyphs from a map keyed by face, code point and size; a miss rasterizes into one reused
 * scratch buffer and copies the coverage into the atlas.
 */
#include "engine/render/glyph_cache.h"

namespace engine {

const CachedGlyph& GlyphCache::get(const FontFace& face, char32_t codepoint, int px) {
    // A changed generation means the atlas was cleared, so the stored rects are stale and must go
    // before the lookup.
    if (generation_ != atlas_.generation()) {
        glyphs_.clear();
        generation_ = atlas_.generation();
        overflowed_ = false;
    }
    const Key key{&face, codepoint, px};
    if (auto it = glyphs_.find(key); it != glyphs_.end())
        return it->second;
    CachedGlyph g;
    g.metrics = face.glyph(codepoint, static_cast<float>(px), &scratch_);
    if (g.metrics.width > 0 && g.metrics.height > 0) {
        if (auto r = atlas_.allocate(g.metrics.width, g.metrics.height)) {
            atlas_.write(*r, scratch_.data(), g.metrics.width);
            g.rect = *r;
            g.placed = true;
        } else {
            overflowed_ = true;
            // Not kept: once the atlas is cleared the glyph gets a place.
            static thread_local CachedGlyph missing;
            // The returned reference holds only until the next glyph that finds no room on this
            // thread.
            missing = g;
            return missing;
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

} // namespace engine
