// A hidden window with an OpenGL context and a renderer for the drawing tests, shared by a
// test suite, and reading back what was drawn. Tests skip with a message only where no X
// server can start (a virtual one is started when no display is set).
#pragma once

#include "engine/core/engine.h"
#include "engine/math/math.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::testing {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // top row first

    // y from the bottom, as screen positions are.
    Color at(int x, int y) const;
    Color at(Vec2 p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }
    // Pixels within the rect whose colour is within tolerance of c.
    int count(const Rect& r, const Color& c, float tolerance = 0.08f) const;
    // The bounds of those pixels (empty size when none).
    Rect bounds(const Rect& r, const Color& c, float tolerance = 0.08f) const;
};

bool near(const Color& a, const Color& b, float tolerance = 0.06f);
Pixels loadPng(const std::string& path);

struct GlContext {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::string skipReason;
    bool displayMissing = false; // skip; any other reason is a failure

    // Opened once per process; skipReason says why not.
    static GlContext& shared();
};

// Draws the engine's state and reads it back.
Pixels renderFrame(Renderer& r, Engine& e);

} // namespace engine::testing
