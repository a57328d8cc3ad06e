// The CPU side of the interface atlas: one byte of coverage per texel, filled shelf by shelf
// with sprite shapes and glyph bitmaps. It remembers which rows changed since the last upload,
// so the GPU copy is updated in one partial transfer per frame.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

struct AtlasRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class Atlas {
public:
    Atlas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint8_t* pixels() const { return pixels_.data(); }

    // Room for a bitmap of this size with a one-texel gap around it; empty when full.
    std::optional<AtlasRect> allocate(int width, int height);
    // Copies coverage rows (width × height bytes) into a rect given by allocate.
    void write(const AtlasRect& r, const std::uint8_t* coverage, int stride);
    // Empties the atlas (its users must forget every rect they were given).
    void clear();
    std::uint32_t generation() const { return generation_; }

    // The rows written since the last call, and forgets them. False when none changed.
    bool takeDirtyRows(int& first, int& count);

private:
    struct Shelf {
        int y, height, x;
    };
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Shelf> shelves_;
    int nextShelfY_ = 0;
    int dirtyMin_ = 0, dirtyMax_ = 0; // rows [min, max)
    std::uint32_t generation_ = 0;
};

} // namespace engine
