// The driveTo script step on the flat yard: it drives the car the player drives through that
// car's own controls (the throttle and steering axes), straight to a point or through
// waypoints, stops there, and says how far it was left when it gives up.
#include "tests/engine/vehicle/vehicle_fixture.h"

#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/scene/script_runner.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/vehicle_driver_input.h"
#include "engine/vehicle/vehicle_script_steps.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;
using namespace vehicle_test;

namespace {

// The members depend on their order: the yard must exist before the car is spawned into it, and
// the car before its controller is looked up. They are also torn down in reverse, so the yard goes
// last.
struct Driving {
    Yard yard;
    GameObject* car;
    CarController& c;

    // The step only drives a car that has the PlayerDriving status and an enabled
    // VehicleDriverInput, so both are set here. The last test takes each of them away again to get
    // its failure. Half a second of physics runs before a script is loaded.
    Driving() : car(yard.spawn("hatchback")), c(controller(*car)) {
        registerVehicleScriptSteps();
        c.setStatus(VehicleStatus::PlayerDriving);
        car->getComponent<VehicleDriverInput>()->setEnabled(true);
        yard.world.stepSeconds(0.5f);
    }

    ScriptRunner& runner() { return yard.world->subsystem<ScriptRunner>(); }
    // Loads the script and steps the yard until the script completes, fails or the time is up; 50
    // steps a second match the yard's 1/50 s step. The callback runs after each step, the
    // finishing one included. A script still running at the end counts as false, just like a
    // failed one, so a caller who cares which it was has to read failure().
    bool run(const std::string& text, float seconds, const std::function<void()>& each = {}) {
        std::string error;
        if (!runner().loadText(text, ".", error)) {
            ADD_FAILURE() << error;
            return false;
        }
        for (int i = 0; i < static_cast<int>(seconds * 50) && !runner().complete() && !runner().failed();
             ++i) {
            yard.world.step();
            if (each)
                each();
        }
        return runner().complete() && !runner().failed();
    }
    Vec3 at() const { return car->transform().position(); }
};

// Height is left out, so only the place on the ground counts: from (3, 1, 4) to the origin is 5.
float flatDistance(Vec3 a, Vec3 b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

} // namespace

TEST(DriveTo, DrivesStraightToAPointThroughTheCarsOwnAxesAndStopsThere) {
    Driving d;
    bool sameAsAxes = true, moved = false;
    float fastest = 0.0f;
    const bool ok = d.run(R"([{"driveTo": [0, 0, 80], "within": 3, "timeout": 30}])", 30.0f, [&] {
        // This latches: one step where the car's inputs differ from the axes leaves it false for
        // good. The comparison is exact because the axis values should arrive unchanged.
        sameAsAxes = sameAsAxes && d.c.throttleInput() == Input::getAxisRaw("Vertical") &&
                     d.c.steerInput() == Input::getAxisRaw("Horizontal");
        fastest = std::max(fastest, d.c.speed());
        moved = moved || d.c.throttleInput() > 0.0f;
    });
    EXPECT_TRUE(ok) << d.runner().failure();
    EXPECT_TRUE(moved);
    EXPECT_TRUE(sameAsAxes) << "the car is driven by the axes its driver input reads, and by nothing else";
    EXPECT_LE(flatDistance(d.at(), {0, 0, 80}), 3.0f);
    EXPECT_LE(std::abs(d.c.speed()), 0.5f) << "it stands when the step ends";
    EXPECT_GT(fastest, 8.0f) << "it drove at road speed on the way";
    EXPECT_EQ(Input::getAxisRaw("Vertical"), 0.0f) << "the axes are let go";
    // The script is over and the axes are at zero, so these two seconds show whether the car
    // stays. The limit grows from 3 to 3.5 m to allow a short roll.
    d.yard.world.stepSeconds(2.0f);
    EXPECT_LE(flatDistance(d.at(), {0, 0, 80}), 3.5f);
}

TEST(DriveTo, GoesThroughItsWaypointsInOrderAroundAWall) {
    // At z = 20 the straight line to (40, 50) is at x = 16, a metre from the wall's centre. Turned
    // by 37 degrees, the wall reaches down to about x = 4.8, so the first leg along x = 0 passes
    // beside it.
    Driving d;
    // The wall stands across the straight line to the point.
    d.yard.box("Wall", {15, 1.5f, 20}, {3, 3, 30}, -37.0f);
    float nearestCorner = 1e9f;
    const bool ok =
        d.run(R"([{"driveTo": [40, 0, 50], "via": [[0, 0, 50]], "within": 3, "timeout": 40}])", 40.0f, [&] {
            nearestCorner = std::min(nearestCorner, flatDistance(d.at(), {0, 0, 50}));
        });
    EXPECT_TRUE(ok) << d.runner().failure();
    EXPECT_LE(flatDistance(d.at(), {40, 0, 50}), 3.0f);
    EXPECT_LT(nearestCorner, 5.0f) << "it went by the waypoint";
    EXPECT_EQ(d.c.crashCount(), 0) << "and not into the wall";
}

TEST(DriveTo, FailsNamingWhatIsMissingOrTheDistanceLeft) {
    {
        Driving d;
        // Half a kilometre cannot be driven in 2 s. The run gets 3 s so that the step's own
        // timeout strikes first; run() would return false either way, and the failure text tells
        // the two apart.
        EXPECT_FALSE(d.run(R"([{"driveTo": [0, 0, 500], "timeout": 2}])", 3.0f));
        const std::string& f = d.runner().failure();
        EXPECT_NE(f.find("driveTo [0, 0, 500]: did not arrive within 2 s: "), std::string::npos) << f;
        EXPECT_NE(f.find(" m left along the path to [0, 0, 500], "), std::string::npos) << f;
        EXPECT_NE(f.find(" going "), std::string::npos) << f;
    }
    {
        Driving d;
        std::string error;
        // Loaded directly and not through run(), because the status has to change while the step
        // is under way.
        ASSERT_TRUE(d.runner().loadText(R"([{"driveTo": [0, 0, 200]}])", ".", error)) << error;
        d.yard.world.stepSeconds(1.0f);
        d.c.setStatus(VehicleStatus::EmptyEngineRunning); // the player got out
        d.yard.world.stepSeconds(0.1f);
        EXPECT_TRUE(d.runner().failed());
        EXPECT_NE(d.runner().failure().find("the player no longer drives"), std::string::npos)
            << d.runner().failure();
    }
    {
        Driving d;
        // The status is still PlayerDriving, so the missing input component is the one thing wrong
        // here.
        d.car->getComponent<VehicleDriverInput>()->setEnabled(false);
        EXPECT_FALSE(d.run(R"([{"driveTo": [0, 0, 20]}])", 1.0f));
        EXPECT_NE(d.runner().failure().find("takes no player input (no enabled VehicleDriverInput)"),
                  std::string::npos)
            << d.runner().failure();
        // Now there is no player's car, the input is still off and the target does not exist. The
        // message expected is the one about the car, so that check has to come before the other
        // two.
        d.c.setStatus(VehicleStatus::Parked);
        EXPECT_FALSE(d.run(R"([{"driveTo": "@Nowhere"}])", 1.0f));
        EXPECT_NE(d.runner().failure().find("driveTo @Nowhere: the player drives no car"), std::string::npos)
            << d.runner().failure();

        std::string error;
        // These must be refused when the text is loaded, before any step runs: a single point
        // where via wants a list of points, a number for via, a negative within, a target name
        // without the @, and a speed key.
        for (const char* bad :
             {R"([{"driveTo": [0, 0, 1], "via": [0, 0, 1]}])", R"([{"driveTo": [0, 0, 1], "via": 3}])",
              R"([{"driveTo": [0, 0, 1], "within": -2}])", R"([{"driveTo": "Garage"}])",
              R"([{"driveTo": [0, 0, 1], "speed": 9}])"})
            EXPECT_FALSE(d.runner().loadText(bad, ".", error)) << bad;
    }
}
