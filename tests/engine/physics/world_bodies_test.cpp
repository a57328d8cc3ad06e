/*
 * Exercises the physics world directly through body and shape ids, without game objects or
 * components. Tests make bodies, attach shapes, push or place them, step by 0.02 s and read poses
 * and velocities back. Input the world cannot use is expected to give an empty id or leave the old
 * value standing, with a log line naming the owner, which the fixture collects in logs.
 */
#include "tests/engine/physics/world_fixture.h"

#include <cmath>
#include <limits>

using namespace engine;
using physics_test::WorldTest;

TEST_F(WorldTest, ABodyFallsUnderGravityAndComesToRestOnTheGround) {
    ground();
    const BodyId b = body({0, 5, 0});
    attach(b, box({1, 1, 1}));
    // Ten steps are 0.2 s, enough for about -1.96 m/s. The drop of 4.5 m takes some 48 steps, so
    // the next 200 also cover settling.
    steps(10);
    EXPECT_LT(world.velocity(b).y, -1.5f);
    steps(200);
    EXPECT_NEAR(world.bodyPose(b).position.y, 0.5f, 0.03f) << "resting on the ground's top";
    EXPECT_NEAR(world.velocity(b).y, 0.0f, 0.05f);
}

TEST_F(WorldTest, FrozenAxesHoldUnderGravityForcesAndTorquesAndCanBeLiftedAtRunTime) {
    const BodyId b = body({0, 10, 0});
    attach(b, box({1, 1, 1}));
    world.setConstraints(b, Freeze::PositionY | Freeze::Rotation);
    // After one second the body has gone 1 m along x, while the 3 m/s along y is held back.
    world.setVelocity(b, {1, 3, 0}); // the frozen part of a set velocity does not move it
    world.addTorque(b, {0, 50, 0}, ForceMode::Impulse);
    steps(50);
    const RigidTransform held = world.bodyPose(b);
    EXPECT_FLOAT_EQ(held.position.y, 10.0f);
    EXPECT_NEAR(held.position.x, 1.0f, 1e-3f) << "the free axis still moves";
    EXPECT_NEAR(angle(held.rotation, Quat(1, 0, 0, 0)), 0.0f, 1e-3f);

    world.setConstraints(b, Freeze::Rotation);
    // Half a second of falling is about 1.2 m, from 10 to just under 9.
    steps(25);
    EXPECT_LT(world.bodyPose(b).position.y, 9.0f) << "falls once the vertical freeze is lifted";
}

// The expected speeds are 0.1, 0.2, 5 and 10 m/s, all different, so swapping two modes shows up.
TEST_F(WorldTest, TheFourForceModesChangeVelocityAsTheirUnitsSay) {
    world.setGravity({0, 0, 0});
    struct Case {
        ForceMode mode;
        float expected; // velocity after one step of 0.02 s, for a push of 10 on 2 kg
    } cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    float z = 0;
    for (const Case& c : cases) {
        // Each body is placed 10 m further along z, so the ones already sent off cannot touch it.
        const BodyId b = body({0, 0, z += 10}, 2.0f);
        attach(b, sphere(0.5f));
        world.addForce(b, {10, 0, 0}, c.mode);
        world.step(0.02f);
        EXPECT_NEAR(world.velocity(b).x, c.expected, 1e-4f) << int(c.mode);
    }
}

TEST_F(WorldTest, ARelativeTorqueImpulseSpinsTheBodyAboutItsOwnAxis) {
    world.setGravity({0, 0, 0});
    // Turned so that its own x axis points along world -z.
    BodyDesc d;
    d.pose.rotation = angleAxis(90, vec3::up);
    d.mass = 1;
    const BodyId b = world.createBody(d);
    attach(b, box({1, 1, 1}));
    world.addRelativeTorque(b, {4, 0, 0}, ForceMode::Impulse);
    // Read without a step in between: an impulse changes the spin at once.
    const Vec3 w = world.angularVelocity(b);
    // The body's x axis in world space, which is -z here. A torque wrongly taken about world x
    // would give a dot product of 0.
    const Vec3 ownX = d.pose.rotation * vec3::right;
    EXPECT_NEAR(glm::dot(glm::normalize(w), ownX), 1.0f, 1e-3f);
    // A unit cube of 1 kg has inertia 1/6 about each axis.
    EXPECT_NEAR(glm::length(w), 4.0f * 6.0f, 0.3f);
}

// The pusher's face starts at x = 0.5 and the crate's near face at 1.1, so there is a gap at
// first. Fifty moves of 0.04 m bring the pusher to x = 2 and its face to 2.5, which has to shove
// the crate's centre to about 3.
TEST_F(WorldTest, KinematicBodiesIgnoreForcesAndGravityButPushWhatTheyMoveInto) {
    ground();
    const BodyId pusher = body({0, 0.5f, 0}, 1.0f, true);
    attach(pusher, box({1, 1, 1}));
    const BodyId crate = body({1.6f, 0.5f, 0}, 1.0f);
    attach(crate, box({1, 1, 1}));
    world.addForce(pusher, {100, 0, 0}, ForceMode::Impulse);
    steps(20);
    EXPECT_NEAR(world.bodyPose(pusher).position.y, 0.5f, 1e-5f);
    EXPECT_NEAR(world.bodyPose(pusher).position.x, 0.0f, 1e-5f);
    for (int i = 1; i <= 50; ++i) {
        world.setBodyPose(pusher, {{0.04f * i, 0.5f, 0}, Quat(1, 0, 0, 0)});
        world.step(0.02f);
    }
    EXPECT_GT(world.bodyPose(crate).position.x, 2.4f) << "moved on by the kinematic body";
}

// A sleeping body is left out of the simulation, so a velocity that did not wake it would move
// nothing. Five steps at 2 m/s give at most 0.2 m; friction takes a part of that.
TEST_F(WorldTest, SettingAVelocityWakesASleepingBody) {
    ground();
    const BodyId b = body({0, 0.5f, 0});
    attach(b, box({1, 1, 1}));
    world.sleep(b);
    ASSERT_TRUE(world.isSleeping(b));
    world.setVelocity(b, {2, 0, 0});
    EXPECT_FALSE(world.isSleeping(b));
    steps(5);
    EXPECT_GT(world.bodyPose(b).position.x, 0.05f);
}

TEST_F(WorldTest, DegenerateShapesAreSkippedWithALineNamingTheirOwner) {
    struct Case {
        ShapeDesc desc;
        const char* text;
    } cases[] = {
        {box({1, 0, 1}), "box on 'Crate'"},
        {box({1, -2, 1}), "box on 'Crate'"},
        {box({1, std::numeric_limits<float>::infinity(), 1}), "box on 'Crate'"},
        {sphere(0), "sphere on 'Crate'"},
        {capsule(-1, 2), "capsule on 'Crate'"},
        {capsule(0.5f, std::numeric_limits<float>::quiet_NaN()), "capsule on 'Crate'"},
    };
    for (Case& c : cases) {
        // Cleared for each case, so that exactly one line per bad shape can be checked.
        logs.clear();
        c.desc.name = "Crate";
        EXPECT_FALSE(world.createStaticShape(c.desc, at({0, 0, 0})));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(c.text), std::string::npos) << logs[0];
    }
    ShapeDesc empty;
    empty.name = "Road";
    empty.type = ShapeType::Mesh;
    // The three points lie on one line, so the triangle is dropped and none is left.
    empty.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    empty.mesh.indices = {0, 1, 2}; // no area
    logs.clear();
    EXPECT_FALSE(world.createStaticShape(empty, at({0, 0, 0})));
    EXPECT_TRUE(logged("mesh on 'Road': no triangles"));
    // There are three vertices, so 2 is the highest index allowed and 7 points past the end.
    empty.mesh.indices = {0, 1, 7};
    EXPECT_FALSE(world.createStaticShape(empty, at({0, 0, 0})));
    EXPECT_TRUE(logged("vertices that do not exist"));

    const BodyId b = body({0, 0, 0});
    ShapeDesc mesh = empty;
    // A proper triangle this time, so the only thing left to refuse is the dynamic body.
    mesh.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh.mesh.indices = {0, 1, 2};
    EXPECT_FALSE(world.createShape(mesh, b, at({0, 0, 0}))) << "no triangle mesh on a dynamic body";
    EXPECT_TRUE(logged("cannot move on a dynamic body"));
    EXPECT_TRUE(world.createShape(mesh, body({0, 0, 0}, 1, true), at({0, 0, 0})))
        << "a kinematic one may carry it";
}

TEST_F(WorldTest, NonFiniteValuesAreRefusedAndTheSimulationStaysFinite) {
    ground();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    BodyDesc bad;
    bad.name = "Ghost";
    bad.pose.position = {nan, 0, 0};
    EXPECT_FALSE(world.createBody(bad));
    EXPECT_TRUE(logged("body 'Ghost'"));
    // The position is put right so that the zero mass is the only reason for the refusal.
    bad.pose.position = {0, 0, 0};
    bad.mass = 0;
    EXPECT_FALSE(world.createBody(bad));

    BodyDesc d;
    d.name = "Ball";
    d.pose.position = {0, 3, 0};
    const BodyId b = world.createBody(d);
    attach(b, sphere(0.5f));
    logs.clear();
    world.addForce(b, {inf, 0, 0}, ForceMode::Impulse);
    world.addTorque(b, {0, nan, 0}, ForceMode::Force);
    world.setVelocity(b, {0, nan, 0});
    world.setBodyPose(b, {{0, inf, 0}, Quat(1, 0, 0, 0)});
    world.setMass(b, -1);
    // One line for each of the five bad calls above. The mass must still be the default of 1.
    EXPECT_EQ(logs.size(), 5u);
    for (const auto& l : logs)
        EXPECT_NE(l.find("'Ball'"), std::string::npos) << l;
    EXPECT_FLOAT_EQ(world.mass(b), 1.0f);
    // Huge but finite pushes do not end in NaN either.
    world.addForce(b, {3e37f, 0, 0}, ForceMode::VelocityChange);
    // Each push fits in a float, whose largest value is about 3.4e38, but its square does not, so
    // a length worked out from it could overflow to infinity.
    world.addForce(b, {3e37f, 0, 0}, ForceMode::VelocityChange);
    steps(20);
    EXPECT_TRUE(isFinite(world.bodyPose(b).position));
    EXPECT_TRUE(isFinite(world.velocity(b)));
}

TEST_F(WorldTest, ShapesOnAChildPlacementMoveWithTheirBody) {
    world.setGravity({0, 0, 0});
    const BodyId b = body({0, 0, 0});
    const ShapeId s = attach(b, box({1, 1, 1}), {3, 0, 0});
    const ShapeId t = attach(b, box({1, 1, 1}, 0, true), {-3, 0, 0});
    // The offsets of +3 and -3 along local x become -3 and +3 along world z, which puts the shapes
    // at 7 and 13. The ray then meets the unit box half a metre earlier, at 6.5. No step is needed
    // for poses or queries to follow.
    world.setBodyPose(b, {{0, 0, 10}, angleAxis(90, vec3::up)});
    // Turning +90 about y takes local +x to world -z.
    EXPECT_NEAR(world.shapeWorldPose(s).position.z, 7.0f, 1e-4f);
    EXPECT_NEAR(world.shapeWorldPose(t).position.z, 13.0f, 1e-4f);
    auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, TriggerHandling::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->shape, s);
    EXPECT_NEAR(hit->distance, 6.5f, 1e-4f);
    world.setVelocity(b, {1, 0, 0});
    steps(50);
    EXPECT_NEAR(world.shapeWorldPose(t).position.x, 1.0f, 1e-3f) << "a trigger on the body is carried too";
}

TEST_F(WorldTest, ACentreOfMassOffsetKeepsTheBodyFrameWhereItWas) {
    world.setGravity({0, 0, 0});
    const BodyId b = body({5, 0, 0});
    attach(b, box({2, 1, 4}));
    world.setCenterOfMass(b, {0, -0.5f, 0});
    EXPECT_NEAR(world.bodyPose(b).position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(world.bodyPose(b).position.y, 0.0f, 1e-5f);
    // Spinning about the centre of mass swings the frame's origin around it.
    world.setAngularVelocity(b, {0, 0, 3.14159265f});
    steps(50);
    EXPECT_NEAR(world.bodyPose(b).position.y, -1.0f, 0.02f);
}
