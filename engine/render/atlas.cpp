/*
 * Packs small coverage bitmaps into one byte-per-texel image, placing them left to right on
 * horizontal shelves. Callers get space from allocate, fill it with write, and collect the single
 * range of touched rows with takeDirtyRows. Rects are not freed one by one: clear gives all the
 * space back at once and raises the generation number, so holders of old rects can notice.
 */
#include "engine/render/atlas.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
constexpr int kGap = 1;
} // namespace

Atlas::Atlas(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {
    // The whole image starts dirty, so the first takeDirtyRows reports all rows and the zeros
    // reach the texture too.
    dirtyMax_ = height_;
}

std::optional<AtlasRect> Atlas::allocate(int width, int height) {
    if (width <= 0 || height <= 0 || width + 2 * kGap > width_ || height + 2 * kGap > height_)
        return std::nullopt;
    const int w = width + kGap;
    const int h = height + kGap;
    // The lowest shelf that fits wastes the least height.
    Shelf* best = nullptr;
    for (Shelf& s : shelves_)
        if (s.height >= h && s.x + w + kGap <= width_ && (!best || s.height < best->height))
            best = &s;
    // A shelf over twice the needed height is a last resort: for a 10-texel bitmap h is 11, so a
    // shelf of 24 is passed over while a new one still fits.
    if (!best || best->height > h * 2) {
        if (nextShelfY_ + h + kGap > height_) {
            if (!best)
                return std::nullopt;
        } else {
            shelves_.push_back({nextShelfY_ + kGap, h, kGap});
            nextShelfY_ += h + kGap;
            best = &shelves_.back();
        }
    }
    AtlasRect r{best->x, best->y, width, height};
    best->x += w;
    return r;
}

void Atlas::write(const AtlasRect& r, const std::uint8_t* coverage, int stride) {
    if (!coverage || r.x < 0 || r.y < 0 || r.x + r.width > width_ || r.y + r.height > height_)
        return;
    for (int row = 0; row < r.height; ++row)
        std::memcpy(&pixels_[static_cast<std::size_t>(r.y + row) * static_cast<std::size_t>(width_) +
                             static_cast<std::size_t>(r.x)],
                    coverage + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride),
                    static_cast<std::size_t>(r.width));
    // An empty range is replaced, not merged: takeDirtyRows leaves both ends at 0, and min would
    // stretch the range up to row 0.
    if (dirtyMax_ <= dirtyMin_) {
        dirtyMin_ = r.y;
        dirtyMax_ = r.y + r.height;
    } else {
        dirtyMin_ = std::min(dirtyMin_, r.y);
        dirtyMax_ = std::max(dirtyMax_, r.y + r.height);
    }
}

void Atlas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    shelves_.clear();
    nextShelfY_ = 0;
    dirtyMin_ = 0;
    dirtyMax_ = height_;
    ++generation_;
}

bool Atlas::takeDirtyRows(int& first, int& count) {
    if (dirtyMax_ <= dirtyMin_)
        return false;
    first = dirtyMin_;
    count = dirtyMax_ - dirtyMin_;
    dirtyMin_ = dirtyMax_ = 0;
    return true;
}

} // namespace engine
