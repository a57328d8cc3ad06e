/*
 * Tests a ground probe that sets a body's height and tilt, and the small helpers for choosing,
 * damping and aligning. The probe looks for ground at several offsets around a transform, averages
 * what it finds with the transform's own height and eases the transform towards the result. Its
 * return value tells whether any offset hit. The probe tests build their colliders, step the world
 * once and then call Grounded directly.
 */
#include "tests/game/player/player_fixtures.h"

#include "game/framework/qv_methods.h"

#include <gtest/gtest.h>

#include <optional>

using namespace engine;
using namespace player_test;

namespace {

// Three probe points on a line along X; a 1 × 1 pad under each given height.
struct ProbeCase {
    // An empty entry leaves a gap under that point, so the probe misses there.
    std::optional<float> pads[3];
    float characterHeight;
    std::optional<float> target; // none: no hit at all
};

} // namespace

TEST(GroundProbe, AveragesTheHitsWithTheCharacterHeightCountingMissesAsThatHeight) {
    // The divisor is four: three points plus the character's own height. The first two cases share
    // their pads, so only the character's height differs: at 1.1 it is already at the average and
    // stays, at 1.15 it sinks to 1.125.
    const ProbeCase cases[] = {
        {{1.0f, 1.2f, std::nullopt}, 1.1f, 1.1f},    // (1.1 + 1.0 + 1.2 + 1.1) / 4
        {{1.0f, 1.2f, std::nullopt}, 1.15f, 1.125f}, // (1.15 + 1.0 + 1.2 + 1.15) / 4
        {{1.05f, 1.05f, 1.05f}, 1.1f, 1.0625f},      // (1.1 + 3 × 1.05) / 4
        {{std::nullopt, std::nullopt, std::nullopt}, 1.1f, std::nullopt},
    };
    for (const ProbeCase& k : cases) {
        World world;
        // Pads are centred at x = -1, 0 and 1 and are 0.9 wide, which leaves a gap of 0.1 between
        // neighbours, so each point sees only its own pad. The box is one unit tall, hence the
        // centre half a unit below the wanted top.
        for (int i = 0; i < 3; ++i)
            if (k.pads[i])
                makeBox(world, "Pad", {static_cast<float>(i - 1), *k.pads[i] - 0.5f, 0.0f},
                        {0.9f, 1.0f, 0.9f});
        GameObject& body = world.create("Body");
        body.transform().setPosition({0, k.characterHeight, 0});
        Qv::Grounder probe;
        probe.GroundCheckOffset = {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
        probe.PositionSpeed = 1e6f; // lands on the target in one call
        world.step();
        const bool hit = probe.Grounded(&body.transform(), 0.2f, 0.2f, maskOf(kGroundLayer));
        EXPECT_EQ(hit, k.target.has_value()) << k.characterHeight;
        // Without any hit the body must keep the height it had.
        EXPECT_NEAR(body.transform().position().y, k.target.value_or(k.characterHeight), 1e-4f)
            << k.characterHeight;
    }
}

TEST(GroundProbe, EasesTheHeightAtItsPositionSpeed) {
    World world;
    makeGround(world);
    GameObject& body = world.create("Body");
    body.transform().setPosition({0, 0.08f, 0});
    Qv::Grounder probe;
    probe.GroundCheckOffset = {{0, 0, 0}};
    world.step();
    // Must equal the length of the frame just stepped, because the easing is worked out from it.
    const float dt = 1.0f / 60.0f;
    ASSERT_TRUE(probe.Grounded(&body.transform(), 0.2f, 0.1f, maskOf(kGroundLayer)));
    // Target (0.08 + 0) / 2, reached by the damp factor 1 - e^(-15 dt).
    const float f = 1.0f - std::exp(-15.0f * dt);
    // With f = 1 - e^(-0.25), about 0.221, the body sinks from 0.08 to about 0.0712 in this one
    // call.
    EXPECT_NEAR(body.transform().position().y, 0.08f + (0.04f - 0.08f) * f, 1e-5f);
}

TEST(GroundProbe, IgnoresTriggerVolumesAndOtherLayers) {
    World world;
    // Both boxes have their top at y = 0, right at the body's height, so distance cannot explain a
    // miss. One is ruled out for being a trigger, the other by its layer.
    makeBox(world, "Trigger", {0, -0.5f, 0}, {4, 1, 4}, kGroundLayer, true);
    makeBox(world, "Wall", {0, -0.5f, 0}, {4, 1, 4}, 0);
    GameObject& body = world.create("Body");
    Qv::Grounder probe;
    probe.GroundCheckOffset = {{0, 0, 0}};
    world.step();
    EXPECT_FALSE(probe.Grounded(&body.transform(), 0.2f, 0.1f, maskOf(kGroundLayer)));
}

TEST(GroundProbe, TiltsTowardsTheGroundNormalWhenItHandlesRotation) {
    World world;
    GameObject& slope = makeBox(world, "Slope", {0, -0.5f, 0}, {6, 1, 6});
    // The box turns about its centre, which puts its surface at x = 0 about 0.03 above the body
    // (0.5 / cos 20° - 0.5), well within the probe's reach of 0.5.
    slope.transform().setRotation(euler(0, 0, 20));
    GameObject& body = world.create("Body");
    Qv::Grounder probe;
    probe.GroundCheckOffset = {{0, 0, 0}};
    probe.HandleRotation = true;
    probe.RotationSpeed = 1e6f;
    world.stepFixed(1);
    ASSERT_TRUE(probe.Grounded(&body.transform(), 0.5f, 0.5f, maskOf(kGroundLayer)));
    // Compares the up axes only, so a turn about the slope's normal would not be noticed.
    EXPECT_NEAR(angle(body.transform().up(), slope.transform().up()), 0.0f, 0.1f);
}

TEST(QvMethods, GetClosestTranfromKeepsTheFirstOfEquallyNearElements) {
    World world;
    GameObject& a = world.create("A");
    GameObject& b = world.create("B");
    GameObject& c = world.create("C");
    a.transform().setPosition({2, 0, 0});
    b.transform().setPosition({-2, 0, 0});
    c.transform().setPosition({0, 0, 3});
    // A and B are both 2 away and C is 3 away. In either order the first of the tied pair must
    // win, so a later element replaces the best only when it is strictly nearer.
    std::vector<Transform*> list{&a.transform(), &b.transform(), &c.transform()};
    EXPECT_EQ(Qv::QvMethods::GetClosestTranfrom(list, Vec3(0.0f)), &a.transform());
    std::vector<Transform*> reversed{&c.transform(), &b.transform(), &a.transform()};
    EXPECT_EQ(Qv::QvMethods::GetClosestTranfrom(reversed, Vec3(0.0f)), &b.transform());
    EXPECT_EQ(Qv::QvMethods::GetClosestTranfrom(std::vector<Transform*>{}, Vec3(0.0f)), nullptr);

    auto& ca = a.addComponent<SphereCollider>();
    auto& cb = b.addComponent<SphereCollider>();
    GameObject& from = world.create("From");
    // The overload for colliders returns the transform of the collider's object, with the same
    // rule for ties.
    EXPECT_EQ(Qv::QvMethods::GetClosestTranfrom(std::vector<Collider*>{&cb, &ca}, &from.transform()),
              &b.transform());
}

TEST(QvMethods, DampMovesByOneMinusTheExponentialOfSpeedTimesDelta) {
    struct Case {
        float source, target, speed, dt, expected;
    };
    // The last case shows that the factor is limited: with speed -1 the bare formula gives 1 - e,
    // about -1.72, and would push 2 away from the target to about 5.44, but the value must stay at
    // 2.
    for (const Case k : {Case{0, 10, 1, 1, 10 * (1 - std::exp(-1.0f))}, Case{5, 5, 3, 0.1f, 5},
                         Case{0, 1, 0, 1, 0}, Case{0, 1, 1000, 1, 1}, Case{2, 0, -1, 1, 2}}) {
        EXPECT_NEAR(Qv::QvMethods::Damp(k.source, k.target, k.speed, k.dt), k.expected, 1e-5f)
            << k.speed << " " << k.dt;
    }
    const Vec3 v = Qv::QvMethods::Damp(Vec3(0, 2, 4), Vec3(4, 2, 0), 1.0f, 1.0f);
    const float f = 1 - std::exp(-1.0f);
    EXPECT_NEAR(glm::length(v - Vec3(4 * f, 2, 4 - 4 * f)), 0.0f, 1e-5f);
}

TEST(QvMethods, LookAtTurnsAboutTheVerticalAxisOnly) {
    World world;
    GameObject& g = world.create("G");
    // The target's height of 10 must not tilt the object; it ends up facing level along +X.
    Qv::QvMethods::LookAt({3, 10, 0}, &g.transform());
    EXPECT_NEAR(glm::length(g.transform().forward() - Vec3(1, 0, 0)), 0.0f, 1e-5f);
    GameObject& marker = world.create("Marker");
    marker.transform().setPositionAndRotation({1, 2, 3}, euler(10, 20, 30));
    // Unlike LookAt, this takes over the marker's full rotation, pitch and roll included, along
    // with its position.
    Qv::QvMethods::Align(&g.transform(), &marker.transform());
    EXPECT_EQ(g.transform().position(), marker.transform().position());
    EXPECT_NEAR(angle(g.transform().rotation(), marker.transform().rotation()), 0.0f, 1e-3f);
    EXPECT_EQ(Qv::QvMethods::BoolCondition(true, 1, 2), 1);
    EXPECT_EQ(Qv::QvMethods::BoolCondition(false, std::string("p"), std::string("n")), "n");
}
