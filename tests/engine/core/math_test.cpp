/*
 * Pins down the conventions of the math helpers that other code relies on: which way positive
 * angles turn, the order in which they combine, the range they come back in, and how the scalar
 * helpers treat limits and wrap-around. Angles are in degrees. Rotations are mostly checked by
 * turning a known direction and comparing the result within a tolerance.
 */
#include "engine/math/math.h"

#include <gtest/gtest.h>

#include <limits>

using namespace engine;

// Compares axis by axis, so a failure shows which one is off. The reported line is the one in
// here, not the caller's.
static void expectNear(Vec3 a, Vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MathTest, EulerAnglesFollowTheGameConventions) {
    expectNear(euler(0, 90, 0) * vec3::forward, vec3::right);       // positive yaw: forward to right
    // A unit forward tilted by 30 degrees has y = -sin 30 = -0.5 and z = cos 30 = 0.866.
    expectNear(euler(30, 0, 0) * vec3::forward, Vec3(0, -0.5f, 0.8660254f)); // positive pitch tilts down
    expectNear(euler(340, 0, 0) * vec3::forward, euler(-20, 0, 0) * vec3::forward);
    expectNear(euler(340, 0, 0) * vec3::forward, Vec3(0, 0.34202f, 0.93969f));
    expectNear(euler(0, 0, 90) * vec3::right, vec3::up);
    // Z, then X, then Y: roll first, yaw last.
    const Quat q = euler(10, 20, 30);
    // A product of quaternions applies its right-hand factor first, so roll stands last here.
    const Quat manual = euler(0, 20, 0) * euler(10, 0, 0) * euler(0, 0, 30);
    // Compares the turn between the two rotations, which is also right if the quaternions differ
    // in sign.
    EXPECT_NEAR(angle(q, manual), 0.0f, 1e-3f);
}

TEST(MathTest, EulerAnglesRoundTripInto0To360) {
    const Vec3 cases[] = {{340, 0, 0}, {10, 20, 30}, {0, 270, 0}, {45, 350, 5}, {80, 100, 200}};
    for (Vec3 c : cases) {
        const Vec3 e = eulerAngles(euler(c));
        // Different angle triples can describe one rotation, so the rotations are compared and not
        // the numbers.
        EXPECT_NEAR(angle(euler(e), euler(c)), 0.0f, 0.05f) << c.x << "," << c.y << "," << c.z;
        for (float v : {e.x, e.y, e.z}) {
            EXPECT_GE(v, 0.0f);
            // The range is half open: a full turn has to come back as 0, not 360.
            EXPECT_LT(v, 360.0f);
        }
    }
    EXPECT_NEAR(eulerAngles(euler(-20, 0, 0)).x, 340.0f, 1e-3f);
}

TEST(MathTest, LookRotationPointsForwardWithUpUp) {
    // The direction is not of unit length; equal x and z give a yaw of 45 degrees.
    const Quat q = lookRotation({1, 0, 1});
    expectNear(q * vec3::forward, glm::normalize(Vec3(1, 0, 1)));
    EXPECT_NEAR(eulerAngles(q).y, 45.0f, 1e-3f);
    // A zero vector has no direction, and the result then leaves forward where it is.
    expectNear(lookRotation({0, 0, 0}) * vec3::forward, vec3::forward);
}

TEST(MathTest, ApproximatelyUsesARelativeToleranceWithATinyFloor) {
    EXPECT_TRUE(approximately(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(approximately(1.0f, 1.0f + 2e-6f));
    // The gap of 0.0005 at 1000 is the same 5e-7 ratio as in the first check, though it would be
    // far too large near 1.
    EXPECT_TRUE(approximately(1000.0f, 1000.0005f));
    EXPECT_TRUE(approximately(0.0f, 0.0f));
    EXPECT_FALSE(approximately(0.0f, 1e-30f)) << "the floor is 8 times the smallest positive float";
    // Seven of the smallest steps lie just under the floor of eight.
    EXPECT_TRUE(approximately(0.0f, std::numeric_limits<float>::denorm_min() * 7));
}

TEST(MathTest, ScalarHelpers) {
    EXPECT_FLOAT_EQ(moveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // Only 1 is left to go, less than the step of 3, so the result stops at the target and does
    // not overshoot to 12.
    EXPECT_FLOAT_EQ(moveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    // Takes the short way round through 0: 10 degrees up to 360 and 10 more. Swapping the angles
    // flips the sign.
    EXPECT_FLOAT_EQ(deltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(deltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(signedAngle(vec3::forward, vec3::right, vec3::up), 90.0f);
    EXPECT_FLOAT_EQ(signedAngle(vec3::forward, vec3::left, vec3::up), -90.0f);
    EXPECT_NEAR(angle(vec3::forward, Vec3(1, 0, 1)), 45.0f, 1e-4f);
    // The velocity has to persist between calls, so it lives outside the loop. The 200 steps of
    // 0.02 s make 4 s, many times the smoothing time of 0.3 s.
    float v = 0;
    float x = 0;
    for (int i = 0; i < 200; ++i)
        x = smoothDamp(x, 1.0f, v, 0.3f, 0.02f);
    EXPECT_NEAR(x, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(inverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
}
