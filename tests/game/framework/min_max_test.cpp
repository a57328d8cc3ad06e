// The MinMax value pair: its accessors, its clamp and its random value.
#include "engine/core/engine.h"
#include "game/framework/min_max.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <vector>

using game::MinMax;

// Values on a bound come back unchanged, while -1.0 is raised to 0.3 and 2.0 is lowered to 0.7.
TEST(MinMaxPair, ClampKeepsInsideValuesAndTakesTheNearerBoundOutside) {
    const MinMax range(0.3f, 0.7f);
    struct Case {
        float value, clamped;
    };
    for (const Case k :
         {Case{-1.0f, 0.3f}, Case{0.3f, 0.3f}, Case{0.5f, 0.5f}, Case{0.7f, 0.7f}, Case{2.0f, 0.7f}})
        EXPECT_FLOAT_EQ(range.Clamp(k.value), k.clamped) << k.value;
    MinMax m;
    m.Min(2.0f);
    m.Max(5.0f);
    EXPECT_FLOAT_EQ(m.min, 2.0f);
    EXPECT_FLOAT_EQ(m.Max(), 5.0f);
}

TEST(MinMaxPair, RandomValuesStayBetweenBothEndsAndRepeatWithTheSeed) {
    // Each call builds its own world with seed 7 and drops it on return, so the second draw starts
    // from the same random state as the first.
    auto draw = [] {
        engine::testing::TestWorld world(1.0f / 60.0f, 7);
        const MinMax range(-2.0f, 3.0f);
        std::vector<float> v;
        for (int i = 0; i < 200; ++i)
            v.push_back(range.RandomValue());
        return v;
    };
    const std::vector<float> a = draw();
    for (float x : a) {
        EXPECT_GE(x, -2.0f);
        EXPECT_LE(x, 3.0f);
    }
    // Vector equality is exact, so all 200 floats must repeat in the same order, not just nearly.
    EXPECT_EQ(a, draw());
    engine::testing::TestWorld world;
    EXPECT_FLOAT_EQ(MinMax(4.0f, 4.0f).RandomValue(), 4.0f);
}
