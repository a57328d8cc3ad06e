/*
 * Supplies the drawing tests with a renderer and with ways to inspect its output.
 * GlContext::shared() brings up the display, window and renderer in that order and keeps the
 * result. renderFrame() draws an engine's state and loadPng() reads a file, and both yield a
 * Pixels. Its queries share at(), which turns bottom-up screen positions into the top-down rows in
 * memory.
 */
#include "tests/engine/render/gl_support.h"

#include "tests/support/virtual_display.h"

#include <algorithm>
#include <cmath>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace engine::testing {

Color Pixels::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Color::clear();
    // Row 0 is the top of the image: in one 720 px high, y = 0 reads row 719.
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

bool near(const Color& a, const Color& b, float tolerance) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance;
}

int Pixels::count(const Rect& r, const Color& c, float tolerance) const {
    int n = 0;
    // Rect edges are cut down to whole pixels and the far edge is excluded, so 10.6 to 13.2 covers
    // 10, 11 and 12.
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
            if (near(at(x, y), c, tolerance))
                ++n;
    return n;
}

Rect Pixels::bounds(const Rect& r, const Color& c, float tolerance) const {
    Rect b{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    bool any = false;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
            if (near(at(x, y), c, tolerance)) {
                any = true;
                b.min = glm::min(b.min, Vec2(static_cast<float>(x), static_cast<float>(y)));
                // A pixel reaches to x + 1 and y + 1, so a lone match gives a 1 x 1 rect, not an
                // empty one.
                b.max = glm::max(b.max, Vec2(static_cast<float>(x + 1), static_cast<float>(y + 1)));
            }
    return any ? b : Rect{};
}

Pixels loadPng(const std::string& path) {
    Pixels p;
    int channels = 0;
    // Asking for 4 channels gives RGBA whatever the file holds; an unreadable file gives an empty
    // Pixels.
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    if (!data)
        return {};
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    stbi_image_free(data);
    return p;
}

GlContext& GlContext::shared() {
    // A failed start is kept too: later calls return the same reason and do not try again.
    static GlContext ctx = [] {
        GlContext c;
        std::string why;
        if (!ensureDisplay(why)) {
            c.skipReason = "no X server can start: " + why;
            c.displayMissing = true;
            return c;
        }
        WindowConfig wc;
        wc.hidden = true;
        wc.vsync = false;
        WindowStatus status = WindowStatus::Failed;
        std::string message;
        c.window = Window::open(wc, status, message);
        if (!c.window) {
            c.skipReason = "the window does not open: " + message;
            return c;
        }
        c.renderer = Renderer::create(&Window::glProcAddress, message);
        if (!c.renderer)
            c.skipReason = "no renderer: " + message;
        return c;
    }();
    return ctx;
}

Pixels renderFrame(Renderer& r, Engine& e) {
    r.render(e);
    Pixels p;
    r.readPixels(p.rgba, p.width, p.height);
    return p;
}

} // namespace engine::testing
