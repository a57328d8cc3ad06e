// DebugDraw: lines and spheres that game code draws into the debug overlay (F3). Drawing is
// collected for one frame (cleared when the next begins) and shown by the renderer only while
// the overlay is visible; code that draws asks visible() first, so a headless run or a hidden
// overlay costs nothing.
#pragma once

#include "engine/core/engine.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {

class DebugDraw final : public Subsystem {
public:
    struct Line {
        Vec3 from{0.0f};
        Vec3 to{0.0f};
        Color color;
    };
    struct Sphere {
        Vec3 centre{0.0f};
        float radius = 0.1f;
        Color color;
    };

    explicit DebugDraw(Engine&) {}

    // Whether anything drawn is shown; the renderer sets it from its overlay switch.
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // Non-finite points are left out.
    void line(Vec3 from, Vec3 to, const Color& color);
    void sphere(Vec3 centre, float radius, const Color& color);

    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<Sphere>& spheres() const { return spheres_; }

    void beginFrame() override;

    // The running engine's (made on first use), or null when no engine runs.
    static DebugDraw* current();

private:
    std::vector<Line> lines_;
    std::vector<Sphere> spheres_;
    bool visible_ = false;
};

} // namespace engine
