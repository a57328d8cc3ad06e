// The AI driver on the real hatchback (and the van and the motorbike where they differ):
// points, paths, keeping a gap, fleeing, and what its removal leaves.
#include "tests/engine/vehicle/vehicle_fixture.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace vehicle_test;

namespace {

// Sends a computer-driven vehicle round a test yard and judges it by where it ends up, how fast it
// goes and which status it reports. AICar spawns the vehicle, gives it an AIDriver, counts the
// arrived events and lets half a second pass before a test gives its command. The tests then run
// the yard with runUntil, whose callback both ends the run and samples values on the way; a result
// above zero is taken to mean that its condition was met. The removal tests destroy one of the two
// components and watch what the car does without it.
struct AICar {
    Yard yard;
    GameObject* car;
    CarController& c;
    AIDriver& ai;
    int arrivals = 0;
    explicit AICar(const std::string& name = "hatchback")
        : car(yard.spawn(name)), c(controller(*car)), ai(car->addComponent<AIDriver>()) {
        // The listener holds this object's address, so an AICar has to stay where it was built; a
        // copy would leave the count going to the first one.
        ai.arrived.addListener([this] { ++arrivals; });
        yard.world.stepSeconds(0.5f);
    }
    Vec3 position() const { return car->transform().position(); }
};

// Distance from p to a polyline starting at the origin, on the ground.
float offPath(Vec3 p, const std::vector<Vec3>& path) {
    // The least distance over the legs wins. Only p is flattened, so the path's own points have to
    // lie at height 0.
    float best = 1e9f;
    Vec3 a(0.0f);
    p.y = 0.0f;
    for (const Vec3& b : path) {
        const Vec3 ab = b - a;
        // How far along the leg the nearest point lies, held to its ends. For p (10, 0, 30) and
        // the leg from the origin to (0, 0, 60), u is 1800 / 3600 = 0.5, the nearest point is (0,
        // 0, 30) and the distance 10. The division needs neighbouring points to differ.
        const float u = clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
        best = std::min(best, glm::length(p - (a + ab * u)));
        a = b;
    }
    return best;
}

} // namespace

TEST(AIDriver, DrivesToAPointAndStopsThere) {
    AICar a;
    a.ai.driveTo({40, 0, 80});
    EXPECT_EQ(a.c.status, VehicleStatus::AIDriving) << "a command takes the wheel";
    // Arrival can be reported while the car still rolls, so the wait asks for both.
    const float took = a.yard.runUntil(30, [&] { return a.ai.hasArrived() && std::abs(a.c.speed()) < 0.1f; });
    ASSERT_GT(took, 0.0f);
    EXPECT_LT(took, 15.0f);
    EXPECT_LT(glm::length(Vec3(a.position().x, 0, a.position().z) - Vec3(40, 0, 80)),
              a.ai.arriveDistance + 0.5f);
    EXPECT_EQ(a.arrivals, 1);
    EXPECT_EQ(a.ai.mode(), AIDriveMode::Stopping);
    // A condition that never holds runs the full three seconds, long enough to show a creeping car
    // or a second arrived event.
    a.yard.runUntil(3, [] { return false; });
    EXPECT_LT(std::abs(a.c.speed()), 0.05f) << "it holds there";
    EXPECT_EQ(a.arrivals, 1);
}

TEST(AIDriver, FollowsAPathRoundItsCornersAtItsSpeedLimits) {
    // Two right-angle corners, the second leg slower, as a lane graph gives them.
    const std::vector<Vec3> path{{0, 0, 60}, {60, 0, 60}, {60, 0, 0}, {120, 0, 0}};
    for (const char* name : {"hatchback", "van", "motorbike"}) {
        AICar a(name);
        std::vector<DriveWaypoint> points;
        for (const Vec3& p : path)
            points.push_back({p, 0.0f});
        // A point's limit covers the leg that leads to it, here from (60, 0, 60) down to (60, 0,
        // 0). The other points carry 0 and leave the driver's own limit of 14 in force.
        points[2].speedLimit = 8.0f; // the leg into the third point
        a.ai.followWaypoints(points);
        a.ai.speedLimit = 14.0f;
        float widest = 0.0f, fastest = 0.0f, fastestOnSlowLeg = 0.0f;
        const float took = a.yard.runUntil(60, [&] {
            widest = std::max(widest, offPath(a.position(), path));
            fastest = std::max(fastest, a.c.speed());
            // The slow leg starts at z = 60; its first 15 m are left out as room to slow down in.
            if (a.ai.waypointIndex() == 2 && a.position().z < 45.0f)
                fastestOnSlowLeg = std::max(fastestOnSlowLeg, a.c.speed());
            return a.ai.hasArrived() && std::abs(a.c.speed()) < 0.1f;
        });
        SCOPED_TRACE(name);
        ASSERT_GT(took, 0.0f);
        EXPECT_LT(widest, 4.0f) << "it keeps to the path, corners cut a little";
        EXPECT_LT(fastest, 14.5f);
        EXPECT_GT(fastest, 12.0f);
        EXPECT_LT(fastestOnSlowLeg, 8.5f);
        EXPECT_LT(glm::length(a.position() - Vec3(120, a.position().y, 0)), a.ai.arriveDistance + 0.5f);
        EXPECT_EQ(a.c.crashCount(), 0);
    }
}

TEST(AIDriver, KeepsAGapBehindACarInItsWayAndGoesOnWhenItMoves) {
    AICar a;
    GameObject* van = a.yard.spawn("van", {0, 0, 60});
    a.yard.world.stepSeconds(0.5f);
    a.ai.driveTo({0, 0, 120});
    a.yard.runUntil(20, [] { return false; });
    // Bumper to bumper: the van's rear is 2.45 m behind its origin, the hatchback's nose 1.95 m
    // ahead of its own. With the van at 60 and the car at 52 that is 57.55 - 53.95 = 3.6 m.
    const float gap = (van->transform().position().z - 2.45f) - (a.position().z + 1.95f);
    EXPECT_GT(gap, 1.5f);
    EXPECT_LT(gap, 6.0f);
    EXPECT_TRUE(a.ai.isBlocked());
    EXPECT_LT(std::abs(a.c.speed()), 0.1f);
    EXPECT_EQ(a.c.crashCount(), 0);
    EXPECT_FALSE(a.ai.hasArrived());

    van->transform().setPosition({20, 0, 60}); // it drives off
    EXPECT_GT(a.yard.runUntil(20, [&] { return a.ai.hasArrived(); }), 0.0f);
    EXPECT_EQ(a.c.crashCount(), 0);
}

TEST(AIDriver, FleesFromAPointUntilItIsFarEnough) {
    AICar a;
    const Vec3 danger{0, 0, 10}; // just ahead of it: it must turn round
    a.ai.fleeFrom(danger, 20.0f);
    float nearest = 1e9f;
    const float took = a.yard.runUntil(30, [&] {
        nearest = std::min(nearest, glm::length(a.position() - danger));
        return a.ai.hasArrived();
    });
    ASSERT_GT(took, 0.0f);
    EXPECT_GT(glm::length(a.position() - danger), a.ai.fleeDistance - 1.0f);
    // It starts 10 m away, so the turn may bring it at most 3 m closer.
    EXPECT_GT(nearest, 7.0f) << "it never drove into the danger";
    EXPECT_EQ(a.ai.mode(), AIDriveMode::Stopping);
}

TEST(AIDriver, BacksOutWhenItIsStuckAgainstAWall) {
    AICar a;
    // The wall spans x from -15 to 15, and the straight line to the target crosses z = 6 at x = 8,
    // so the car can't get there without going round.
    a.yard.box("Wall", {0, 1.5f, 6}, {30, 3, 0.4f});
    a.ai.avoidObstacles = false; // it drives into the wall first
    a.ai.driveTo({40, 0, 30});
    EXPECT_GT(a.yard.runUntil(40, [&] { return a.ai.hasArrived(); }), 0.0f);
}

TEST(AIDriver, RemovingTheDriverLeavesTheCarEmptyWithItsEngineRunningAndRollingToRest) {
    AICar a;
    a.ai.followPath({{0, 0, 300}});
    a.yard.runUntil(5, [] { return false; });
    // Without this, a car that never got going would pass the rolling-to-rest check below.
    ASSERT_GT(a.c.speed(), 10.0f);
    // The reference a.ai must not be used after this; the step that follows lets the removal take
    // effect.
    a.yard.world->destroy(&a.ai);
    a.yard.world.step();
    EXPECT_EQ(a.car->getComponent<AIDriver>(), nullptr);
    EXPECT_EQ(a.c.status, VehicleStatus::EmptyEngineRunning);
    EXPECT_TRUE(a.c.engineRunning());
    EXPECT_GT(a.yard.runUntil(10, [&] { return std::abs(a.c.speed()) < 0.05f; }), 0.0f);
}

TEST(AIDriver, RemovingTheCarControllerStopsTheCarEvenWithTheDriverOn) {
    AICar a;
    a.ai.followPath({{0, 0, 300}});
    a.yard.runUntil(5, [] { return false; });
    a.yard.world->destroy(&a.c);
    a.yard.world.step();
    // The controller is gone and a.c with it, so the speed comes from the Rigidbody, without its
    // vertical part.
    const auto groundSpeed = [&] {
        const Vec3 v = a.car->getComponent<Rigidbody>()->velocity();
        return glm::length(Vec3(v.x, 0.0f, v.z));
    };
    EXPECT_GT(a.yard.runUntil(15, [&] { return groundSpeed() < 0.05f; }), 0.0f);
    const Vec3 rest = a.position();
    a.yard.runUntil(3, [] { return false; });
    EXPECT_LT(glm::length(a.position() - rest), 0.05f) << "nothing drives it any more";
}

TEST(AIDriver, RefusesCommandsWhileThePlayerDrives) {
    AICar a;
    a.c.setStatus(VehicleStatus::PlayerDriving);
    // Capturing has to start before the command, or its message would be missed.
    LogCapture log;
    a.ai.driveTo({0, 0, 50});
    EXPECT_TRUE(log.contains("the player drives this car; driveTo is ignored"));
    EXPECT_EQ(a.c.status, VehicleStatus::PlayerDriving);
    a.yard.runUntil(2, [] { return false; });
    EXPECT_LT(a.position().z, 0.5f);
    EXPECT_EQ(a.ai.status(), VehicleStatus::PlayerDriving);
}
