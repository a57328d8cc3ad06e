// Seeded randomness for the run. Integer ranges are exclusive at the top, float ranges
// inclusive; tests and the headless runner set the seed so runs repeat exactly.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }

    int range(int minInclusive, int maxExclusive);   // min when max <= min
    float range(float minInclusive, float maxInclusive);
    float value();                                  // 0..1 inclusive
    Vec3 insideUnitSphere();
    Vec3 onUnitSphere();
    Vec2 insideUnitCircle();

    // The random source of the running engine.
    static Random& global();

private:
    std::mt19937_64 gen_;
};

} // namespace engine
