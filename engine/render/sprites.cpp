/*
 * Draws the built-in interface shapes into the atlas as one coverage byte per texel and files them
 * under their names. Each shape is a signed distance function that draw() samples and coverage()
 * turns into a soft edge. build() has to succeed before find() knows any named sprite: it clears
 * the table first and fills it only once every shape has found room.
 */
#include "engine/render/sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {

namespace {

// Coverage of a shape given as a signed distance (negative inside), antialiased over a texel.
std::uint8_t coverage(float distance) {
    // The edge itself (distance 0) gives 128; half a texel inside gives 255 and half a texel
    // outside gives 0.
    return static_cast<std::uint8_t>(std::clamp(0.5f - distance, 0.0f, 1.0f) * 255.0f + 0.5f);
}

float roundedBoxDistance(float px, float py, float halfW, float halfH, float radius) {
    // The box is shrunk by the radius, the distance to that inner box is measured, and the radius
    // is taken off again, which rounds the corners.
    const float qx = std::fabs(px) - (halfW - radius);
    const float qy = std::fabs(py) - (halfH - radius);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    // The root serves points outside the inner box, the min term those within it. With half sizes
    // 24 and radius 14 the centre gives 0 - 10 - 14 = -24.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

bool draw(Atlas& atlas, int size, const std::function<float(float, float)>& distance, AtlasRect& out) {
    // A full atlas returns false before out is touched.
    auto r = atlas.allocate(size, size);
    if (!r)
        return false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    // Samples are taken at texel centres around the middle of the tile: with size 48, column 0
    // lies at -23.5.
    const float half = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<std::size_t>(y * size + x)] =
                coverage(distance(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half));
    atlas.write(*r, pixels.data(), size);
    out = *r;
    return true;
}

} // namespace

bool SpriteLibrary::build(Atlas& atlas) {
    sprites_.clear();
    {
        auto r = atlas.allocate(4, 4);
        if (!r)
            return false;
        const std::vector<std::uint8_t> full(16, 255);
        atlas.write(*r, full.data(), 4);
        white_.rect = *r;
        white_.border = Vec4(0.0f);
    }
    constexpr int kPanel = 48;
    constexpr float kRadius = 14.0f;
    // Wider than the corner radius, so the whole arc stays in the unstretched corner slices; 48 -
    // 2 * 16 leaves 16 texels to stretch.
    constexpr float kBorder = 16.0f;
    Sprite panel, frame, disc, ring;
    const float h = kPanel * 0.5f;
    if (!draw(
            atlas, kPanel, [&](float x, float y) { return roundedBoxDistance(x, y, h, h, kRadius); },
            panel.rect))
        return false;
    panel.border = Vec4(kBorder);
    if (!draw(
            atlas, kPanel,
            [&](float x, float y) {
                // The absolute value turns the filled box into an outline 3 texels wide. The box
                // is inset by 1.5 so that the outer edge still meets the tile's edge.
                return std::fabs(roundedBoxDistance(x, y, h - 1.5f, h - 1.5f, kRadius - 1.5f)) - 1.5f;
            },
            frame.rect))
        return false;
    frame.border = Vec4(kBorder);
    constexpr int kDisc = 96;
    // The radius is 47 in a tile of half size 48, which leaves a texel for the soft rim.
    if (!draw(
            atlas, kDisc, [&](float x, float y) { return std::sqrt(x * x + y * y) - kDisc * 0.5f + 1.0f; },
            disc.rect))
        return false;
    if (!draw(
            atlas, kDisc,
            [&](float x, float y) {
                // A band 4 texels to either side of radius 43, from 39 to 47, so its outer edge
                // matches the disc's.
                return std::fabs(std::sqrt(x * x + y * y) - (kDisc * 0.5f - 5.0f)) - 4.0f;
            },
            ring.rect))
        return false;

    // Icons: a phone (body, screen and home button cut out) and a padlock (body and shackle).
    constexpr int kIcon = 64;
    Sprite phone, lock;
    if (!draw(
            atlas, kIcon,
            [](float x, float y) {
                const float body = roundedBoxDistance(x, y, 15.0f, 27.0f, 6.0f);
                const float screen = roundedBoxDistance(x, y + 3.0f, 11.0f, 18.0f, 2.0f);
                const float button = std::sqrt(x * x + (y - 21.0f) * (y - 21.0f)) - 2.5f;
                // min joins screen and button, the minus sign inverts them, and max keeps only the
                // body outside both.
                return std::max(body, -std::min(screen, button));
            },
            phone.rect))
        return false;
    if (!draw(
            atlas, kIcon,
            [](float x, float y) {
                // Texture rows grow downwards: the body sits low, the shackle's arch above it.
                const float body = roundedBoxDistance(x, y - 11.0f, 19.0f, 14.0f, 4.0f);
                const float cy = -6.0f;
                // Above cy the shackle is a half ring; below it two straight bars run down to y =
                // 4. The body begins at y = -3, so they overlap and no seam shows.
                const float shackle = y < cy ? std::fabs(std::sqrt(x * x + (y - cy) * (y - cy)) - 12.0f) - 3.5f
                                             : std::max(std::fabs(std::fabs(x) - 12.0f) - 3.5f, y - 4.0f);
                return std::min(body, shackle);
            },
            lock.rect))
        return false;
    sprites_["Phone"] = phone;
    sprites_["Lock"] = lock;

    // These names share one atlas area; further aliases cost no texels.
    for (const char* n : {"UISprite", "RoundedRect", "Panel", "Button"})
        sprites_[n] = panel;
    for (const char* n : {"Frame", "RoundedFrame", "InputFieldBackground"})
        sprites_[n] = frame;
    for (const char* n : {"Knob", "Circle", "Disc"})
        sprites_[n] = disc;
    sprites_["Ring"] = ring;
    sprites_["Background"] = white_;
    sprites_["White"] = white_;
    return true;
}

const Sprite* SpriteLibrary::find(std::string_view name) const {
    if (name.empty())
        return &white_;
    auto it = sprites_.find(std::string(name));
    // The pointer leads into the table and is good only until the next build() clears it.
    return it == sprites_.end() ? nullptr : &it->second;
}

std::vector<std::string> SpriteLibrary::names() const {
    std::vector<std::string> out;
    for (const auto& [n, s] : sprites_)
        out.push_back(n);
    // The hash map has no dependable order, so the names are sorted for a stable list.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace engine
