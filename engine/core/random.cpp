/*
 * Turns the draws of one seeded 64-bit generator into bounded integers, floats and points. The
 * vector methods redraw until a point fits, so the number of draws per call varies and one extra
 * call shifts the results that follow.
 */
#include "engine/core/random.h"

#include "engine/core/engine.h"

#include <cmath>

namespace engine {

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Widened to 64 bits because the span from -2147483648 to 2147483647 is 4294967295, more than
    // an int holds.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(gen_() % span));
}

float Random::value() {
    // 24 random bits over 0..2^24 inclusive of both ends.
    const std::uint64_t bits = gen_() >> 40;
    return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

float Random::range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        const Vec3 v(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(v, v) <= 1.0f)
            return v;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        const Vec3 v = insideUnitSphere();
        const float l = glm::length(v);
        // A length near zero gives no usable direction to divide by, so such a point is drawn
        // again.
        if (l > 1e-4f)
            return v / l;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        const Vec2 v(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(v, v) <= 1.0f)
            return v;
    }
}

Random& Random::global() { return Engine::current().random(); }

} // namespace engine
