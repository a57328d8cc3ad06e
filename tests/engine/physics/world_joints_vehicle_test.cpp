/*
 * Steps small jointed and wheeled set-ups through a few simulated seconds and checks where they
 * end up. Joints are judged by the angles they reach and by how closely their two sides still
 * meet; vehicles by position, heading and speed. The tolerances leave room for a solver that gives
 * a little at its limits. The vehicle tests share a car builder and rely on its wheel order, and
 * they let the car settle before they push or steer it.
 */
#include "tests/engine/physics/world_fixture.h"

#include <cmath>

using namespace engine;
using physics_test::WorldTest;

namespace {

// The angle, in degrees, by which `q` turns about `axis` (its twist part).
float twistAbout(const Quat& q, Vec3 axis) {
    // Keeps the part of the rotation's vector that lies along the axis, together with w, and drops
    // the swing. The axis must have unit length. For 90 degrees about y, w and y are both 0.707,
    // atan2 gives 45 degrees, and doubling gives 90.
    const Vec3 v{q.x, q.y, q.z};
    const Vec3 p = axis * glm::dot(v, axis);
    Quat twist(q.w, p.x, p.y, p.z);
    // After a half turn about a perpendicular axis both w and the projection are zero, so there is
    // no twist to normalise.
    if (glm::length(twist) < 1e-6f)
        return 0.0f;
    twist = glm::normalize(twist);
    float a = 2.0f * std::atan2(glm::dot(Vec3{twist.x, twist.y, twist.z}, axis), twist.w) * kRad2Deg;
    // The doubled atan2 spans -360 to 360 degrees, so the same pose could read as 350 or -10.
    // Wrapping settles on -10.
    return wrapAngle180(a);
}

} // namespace

TEST_F(WorldTest, AHingeSwingsUnderGravityWithinItsLimits) {
    // A bar hanging from a hinge at the world along z, pushed to swing hard one way.
    const BodyId bar = body({1, 0, 0});
    attach(bar, box({2, 0.2f, 0.2f}));
    HingeDesc h;
    h.body = bar;
    // The anchor is in the bar's own frame: (1, 0, 0) + (-1, 0, 0) puts the hinge at the world
    // origin.
    h.anchor = {-1, 0, 0};
    h.axis = {0, 0, 1};
    h.useLimits = true;
    h.minAngle = -30;
    h.maxAngle = 45;
    const JointId j = world.createHinge(h);
    ASSERT_TRUE(j);
    float lowest = 0, highest = 0;
    for (int i = 0; i < 200; ++i) {
        world.step(0.02f);
        lowest = std::min(lowest, world.hingeAngle(j));
        highest = std::max(highest, world.hingeAngle(j));
    }
    // Taking the larger magnitude accepts a swing to either side; 25 degrees lies within both
    // limits.
    EXPECT_GT(std::max(std::abs(lowest), std::abs(highest)), 25.0f) << "it swung";
    EXPECT_GT(lowest, -30.0f - 4.0f);
    EXPECT_LT(highest, 45.0f + 4.0f);
    // The anchor stays at the world point it started on.
    const RigidTransform pose = world.bodyPose(bar);
    const Vec3 anchorNow = pose.position + pose.rotation * Vec3{-1, 0, 0};
    // The hinge started at the origin, so this length is how far it has drifted.
    EXPECT_LT(glm::length(anchorNow), 0.02f);
}

TEST_F(WorldTest, AKinematicRagdollHoldsItsPoseAndGoesLimpWhenSwitchedToDynamic) {
    ground();
    // Pelvis, a thigh below it and a shin below that, joined by cone-twists.
    const BodyId pelvis = body({0, 2, 0}, 10, true);
    attach(pelvis, box({0.4f, 0.3f, 0.3f}));
    const BodyId thigh = body({0, 1.4f, 0}, 5, true);
    attach(thigh, capsule(0.1f, 0.8f));
    const BodyId shin = body({0, 0.6f, 0}, 4, true);
    attach(shin, capsule(0.08f, 0.8f));
    ConeTwistDesc hip;
    // The thigh's capsule spans y = 1.0 to 1.8, so this anchor puts the hip at 1.8, and the knee's
    // anchor below puts the knee at 1.0.
    hip.body = thigh;
    hip.connected = pelvis;
    hip.anchor = {0, 0.4f, 0};
    hip.axis = {0, -1, 0};
    ASSERT_TRUE(world.createConeTwist(hip));
    HingeDesc knee;
    knee.body = shin;
    knee.connected = thigh;
    knee.anchor = {0, 0.4f, 0};
    knee.axis = {1, 0, 0};
    knee.useLimits = true;
    // With 0 as the upper limit the knee bends one way only from its starting pose.
    knee.minAngle = -120;
    knee.maxAngle = 0;
    ASSERT_TRUE(world.createHinge(knee));
    steps(50);
    EXPECT_NEAR(world.bodyPose(shin).position.y, 0.6f, 1e-5f) << "kinematic bones stay where they are put";

    for (BodyId b : {pelvis, thigh, shin})
        world.setKinematic(b, false);
    // The push comes after the switch, when the pelvis is already dynamic.
    world.setVelocity(pelvis, {0, 0, 3}); // struck from behind
    steps(150);
    // The pelvis began at y = 2, so ending below 0.5 means the legs folded instead of propping it
    // up.
    EXPECT_LT(world.bodyPose(pelvis).position.y, 0.5f) << "the body fell to the ground";
    // Joints keep the bones together: the knee's two sides still meet.
    const RigidTransform t = world.bodyPose(thigh);
    const RigidTransform s = world.bodyPose(shin);
    // The thigh's lower end and the shin's upper end both began at y = 1.0 (1.4 - 0.4 and 0.6 +
    // 0.4).
    const Vec3 kneeOnThigh = t.position + t.rotation * Vec3{0, -0.4f, 0};
    const Vec3 kneeOnShin = s.position + s.rotation * Vec3{0, 0.4f, 0};
    EXPECT_LT(glm::length(kneeOnThigh - kneeOnShin), 0.05f);
    EXPECT_TRUE(isFinite(s.position));
}

TEST_F(WorldTest, AConeTwistKeepsAnAsymmetricTwistRange) {
    // Without gravity the spin set below is all that drives the arm.
    world.setGravity({0, 0, 0});
    const BodyId arm = body({0, 0, 0});
    attach(arm, box({0.3f, 1.0f, 0.3f}));
    ConeTwistDesc d;
    d.body = arm;
    d.anchor = {0, 0.5f, 0};
    d.axis = {0, 1, 0};
    d.swingAxis = {1, 0, 0};
    d.lowTwistLimit = -10;
    d.highTwistLimit = 60;
    ASSERT_TRUE(world.createConeTwist(d));
    // The second pass starts near +60, where the first one ended, and has two seconds to turn back
    // past zero to -10.
    for (float spin : {4.0f, -4.0f}) {
        float reached = 0;
        for (int i = 0; i < 100; ++i) {
            // Set again before each step so that the arm keeps pressing on its limit. Unhindered,
            // 4 rad/s for 2 s would be about 458 degrees.
            world.setAngularVelocity(arm, {0, spin, 0});
            world.step(0.02f);
            const float a = twistAbout(world.bodyPose(arm).rotation, vec3::up);
            reached = spin > 0 ? std::max(reached, a) : std::min(reached, a);
        }
        // A tolerance of 8 still tells the two limits apart: a symmetric range would end a pass
        // near 10 or -60.
        if (spin > 0)
            EXPECT_NEAR(reached, 60.0f, 8.0f);
        else
            EXPECT_NEAR(reached, -10.0f, 8.0f);
    }
}

namespace {

struct Car {
    BodyId chassis;
    VehicleId vehicle;
};

Car makeCar(PhysicsWorld& world, Vec3 at) {
    BodyDesc d;
    d.name = "car";
    d.pose.position = at;
    d.mass = 800;
    d.centerOfMass = {0, -0.3f, 0};
    Car car;
    car.chassis = world.createBody(d);
    ShapeDesc body;
    body.type = ShapeType::Box;
    body.size = {1.8f, 0.6f, 4.0f};
    world.createShape(body, car.chassis, {{0, 0.3f, 0}, Quat(1, 0, 0, 0)});
    car.vehicle = world.createVehicle(car.chassis);
    for (int i = 0; i < 4; ++i) {
        WheelDesc w;
        // Wheels 0 and 1 are in front and 2 and 3 behind, with odd ones at +x. The tests steer and
        // drive by these indices.
        w.connectionPoint = {i % 2 ? 0.8f : -0.8f, 0.0f, i < 2 ? 1.4f : -1.4f};
        w.radius = 0.35f;
        w.suspensionRestLength = 0.3f;
        w.isFront = i < 2;
        world.addWheel(car.vehicle, w);
    }
    return car;
}

} // namespace

TEST_F(WorldTest, AVehicleDrivesStraightUnderEngineForceAndStopsOnItsBrakes) {
    ground();
    // Rest length 0.3 plus radius 0.35 is 0.65, more than the height of 0.55, so the wheels reach
    // the ground from the start.
    const Car car = makeCar(world, {0, 0.55f, 0});
    ASSERT_TRUE(car.vehicle);
    ASSERT_EQ(world.wheelCount(car.vehicle), 4);
    steps(50); // settle on the suspension
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(world.wheelState(car.vehicle, i).inContact) << i;
    // Rear wheels only: 3000 in all on a mass of 800 is an acceleration of 3.75, or at most about
    // 11 of speed and 17 of distance in 3 s. The bounds below sit well under that.
    for (int i = 2; i < 4; ++i)
        world.setEngineForce(car.vehicle, i, 1500);
    steps(150);
    const RigidTransform pose = world.bodyPose(car.chassis);
    EXPECT_GT(pose.position.z, 5.0f);
    EXPECT_NEAR(pose.position.x, 0.0f, 0.3f) << "straight ahead";
    EXPECT_GT(world.forwardSpeed(car.vehicle), 4.0f);
    const WheelState rear = world.wheelState(car.vehicle, 2);
    EXPECT_GT(rear.rpm, 50.0f);
    EXPECT_TRUE(rear.groundShape);
    // Turns per second times the circumference: 300 rpm is 5 turns of 2.2, or a rim speed of 11.
    EXPECT_NEAR(rear.rpm / 60.0f * 2.0f * 3.14159f * 0.35f, world.forwardSpeed(car.vehicle), 1.0f)
        << "a rolling wheel's rim moves with the car";

    for (int i = 0; i < 4; ++i) {
        // A force set once keeps acting over later steps, so it has to be cleared before braking.
        world.setEngineForce(car.vehicle, i, 0);
        world.setBrake(car.vehicle, i, 3000);
    }
    steps(200);
    EXPECT_NEAR(world.forwardSpeed(car.vehicle), 0.0f, 0.2f);
}

TEST_F(WorldTest, APositiveSteeringAngleTurnsTheVehicleTowardsPlusX) {
    ground();
    const Car car = makeCar(world, {0, 0.55f, 0});
    steps(50);
    for (int i = 2; i < 4; ++i)
        world.setEngineForce(car.vehicle, i, 1200);
    for (int i = 0; i < 2; ++i)
        world.setSteering(car.vehicle, i, 20);
    EXPECT_NEAR(world.wheelState(car.vehicle, 0).steering, 20.0f, 1e-4f);
    steps(150);
    const RigidTransform pose = world.bodyPose(car.chassis);
    const Vec3 forward = pose.rotation * vec3::forward;
    EXPECT_GT(pose.position.x, 1.0f);
    // A forward.x of 0.3 is a turn of about 17 degrees, and an up.y of 0.9 below is a tilt of
    // about 26.
    EXPECT_GT(forward.x, 0.3f) << "heading has turned right";
    EXPECT_GT((pose.rotation * vec3::up).y, 0.9f) << "still upright";
}

TEST_F(WorldTest, AWheelWithoutGripNoLongerTurnsTheVehicle) {
    ground();
    const Car car = makeCar(world, {0, 0.55f, 0});
    steps(50);
    world.setVelocity(car.chassis, {0, 0, 10});
    for (int i = 0; i < 4; ++i)
        world.setFrictionSlip(car.vehicle, i, 0.0f); // on ice
    for (int i = 0; i < 2; ++i)
        world.setSteering(car.vehicle, i, 25);
    steps(50);
    const Vec3 forward = world.bodyPose(car.chassis).rotation * vec3::forward;
    // This allows a turn of no more than about 3 degrees.
    EXPECT_LT(std::abs(forward.x), 0.05f) << "the steered wheels slide";
    EXPECT_GT(world.velocity(car.chassis).z, 9.0f);
    logs.clear();
    world.setFrictionSlip(car.vehicle, 0, std::nanf(""));
    EXPECT_TRUE(logged("not finite"));
}

TEST_F(WorldTest, BadJointAndWheelInputIsRefusedWithALine) {
    const BodyId b = body({0, 0, 0});
    HingeDesc h;
    h.body = b;
    h.axis = {0, 0, 0};
    EXPECT_FALSE(world.createHinge(h));
    EXPECT_TRUE(logged("axis is zero"));
    // The axis is valid again, so the refusal below is due to the body being connected to itself.
    h.axis = {1, 0, 0};
    h.connected = b;
    EXPECT_FALSE(world.createHinge(h));
    const VehicleId v = world.createVehicle(b);
    WheelDesc w;
    w.radius = 0;
    EXPECT_EQ(world.addWheel(v, w), -1);
    logs.clear();
    // The refused wheel was not added, so index 3 does not exist.
    world.setEngineForce(v, 3, 100);
    EXPECT_TRUE(logged("no wheel 3"));
    world.destroyBody(b);
    EXPECT_FALSE(world.isValid(v)) << "the vehicle goes with its chassis";
}
