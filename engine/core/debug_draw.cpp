/*
 * Appends debug shapes to per-frame lists that beginFrame empties, and finds the drawing list of
 * the running engine.
 */
#include "engine/core/debug_draw.h"

#include <cmath>

namespace engine {

void DebugDraw::line(Vec3 from, Vec3 to, const Color& color) {
    if (isFinite(from) && isFinite(to))
        lines_.push_back({from, to, color});
}

void DebugDraw::sphere(Vec3 centre, float radius, const Color& color) {
    // NaN radii fail isfinite; zero and negative ones are dropped as well.
    if (isFinite(centre) && std::isfinite(radius) && radius > 0.0f)
        spheres_.push_back({centre, radius, color});
}

void DebugDraw::beginFrame() {
    lines_.clear();
    spheres_.clear();
}

DebugDraw* DebugDraw::current() {
    return Engine::hasCurrent() ? &Engine::current().subsystem<DebugDraw>() : nullptr;
}

} // namespace engine
