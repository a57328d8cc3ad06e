// The drive model of the real vehicle templates: the ranges the README states, keyboard-style
// full inputs, the gearbox and reverse, and who may drive.
#include "tests/engine/vehicle/vehicle_fixture.h"

#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/car_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace vehicle_test;

namespace {

// Measures how the vehicles drive and holds the figures against a table of allowed ranges. kStated
// has one row for each template; the range test builds a fresh Drive for each measurement, so that
// speed, gear and position from one run don't leak into the next. Drive puts the player at the
// wheel before anything else, because inputs move the car only under a driving status, and then
// lets it settle for a second. The remaining tests cover steering at speed, the change between
// forward and reverse, and which statuses let inputs through.
struct Range {
    float least, most;
};

// Rows are filled by position, so a new field or a changed order means changing each row of the
// table. The units are in the names, apart from speed, which is in km/h.
struct Stated {
    const char* name;
    Range topKmh, to50Seconds, stopFrom50Metres, circleMetres;
};

// The figures of the README's table. The turning circle is the diameter the car's centre
// drives at full lock at walking pace.
const Stated kStated[] = {
    {"hatchback", {155, 175}, {3.0f, 3.8f}, {12.0f, 15.5f}, {9.0f, 11.0f}},
    {"saloon", {180, 200}, {2.9f, 3.6f}, {12.0f, 15.5f}, {11.0f, 13.5f}},
    {"taxi", {180, 200}, {2.9f, 3.6f}, {12.0f, 15.5f}, {11.0f, 13.5f}},
    {"van", {125, 132}, {4.2f, 5.2f}, {13.5f, 16.5f}, {12.5f, 15.0f}},
    {"motorbike", {140, 160}, {2.4f, 3.2f}, {11.5f, 15.0f}, {7.0f, 9.5f}},
};

// A car on the yard with the player at the wheel, settled on its wheels.
struct Drive {
    Yard yard;
    GameObject* car;
    CarController& c;
    explicit Drive(const std::string& name, Vec3 at = Vec3(0.0f))
        : car(yard.spawn(name, at)), c(controller(*car)) {
        c.setStatus(VehicleStatus::PlayerDriving);
        yard.world.stepSeconds(1.0f);
    }
    Vec3 position() const { return car->transform().position(); }
};

// Both ends of the range are allowed. It needs a variable k with a name where it is used, and it
// evaluates value up to three times, so pass nothing that has side effects.
#define EXPECT_IN(value, range, what)                                                                        \
    EXPECT_TRUE((value) >= (range).least && (value) <= (range).most)                                         \
        << k.name << " " << what << " " << (value) << " outside " << (range).least << ".." << (range).most

} // namespace

TEST(DriveModel, EveryVehicleDrivesWithinItsStatedRanges) {
    for (const Stated& k : kStated) {
        float top = 0.0f, maxRpm = 0.0f, to50 = -1.0f;
        int topGear = 1;
        {
            // A minute at 180 km/h covers 3 km, so the run starts far back to spread it over both
            // sides of the origin.
            Drive d(k.name, {0, 0, -1500});
            d.c.setInputs(1, 0, false); // a held key
            to50 = d.yard.runUntil(20, [&] { return d.c.speedKmh() >= 50.0f; });
            // Runs the whole minute and keeps the peaks, as speed, revs and gear need not be
            // highest at the end.
            d.yard.runUntil(60, [&] {
                top = std::max(top, d.c.speedKmh());
                maxRpm = std::max(maxRpm, d.c.rpm());
                topGear = std::max(topGear, d.c.gear());
                return false;
            });
            EXPECT_NEAR(d.position().x, 0.0f, 0.5f) << k.name << " drives straight";
            EXPECT_GT(d.car->transform().up().y, 0.99f) << k.name;
            // The 50 rpm allow a small overshoot at the limiter.
            EXPECT_LE(maxRpm, d.c.maxRpm + 50.0f) << k.name << " revs stay at the limiter";
            EXPECT_GE(topGear, 4) << k.name << " shifts up as it speeds up";
        }
        EXPECT_IN(top, k.topKmh, "top speed km/h");
        EXPECT_IN(to50, k.to50Seconds, "0-50 km/h seconds");

        Drive s(k.name);
        s.c.setInputs(1, 0, false);
        s.yard.runUntil(20, [&] { return s.c.speedKmh() >= 50.0f; });
        // Read as the car reaches 50 km/h, or 13.9 m/s. Stopping from there in 12 to 15.5 m means
        // slowing by about 8 to 6.2 m/s each second.
        const float from = s.position().z;
        s.c.setInputs(-1, 0, false); // back, held: brakes from 50 km/h
        // Speed is signed and the held key goes on into reverse, so the distance has to be taken
        // as soon as the car has stopped.
        s.yard.runUntil(10, [&] { return s.c.speed() < 0.05f; });
        EXPECT_IN(s.position().z - from, k.stopFrom50Metres, "stopping distance from 50 km/h m");
        EXPECT_NEAR(s.position().x, 0.0f, 0.3f) << k.name << " brakes straight";

        Drive t(k.name);
        // Inverted limits, so that the first sample sets both corners.
        Vec3 lo(1e9f), hi(-1e9f);
        t.yard.runUntil(20, [&] {
            // Throttle below 3 m/s and coasting above it holds the car near 11 km/h.
            t.c.setInputs(t.c.speed() < 3.0f ? 0.6f : 0.0f, 1, false); // full right lock, walking pace
            // The clock includes the second of settling, so about seven seconds of turning are
            // skipped and the way into the circle doesn't widen the box.
            if (t.yard.world->time().fixedTime > 8.0) {
                lo = glm::min(lo, t.position());
                hi = glm::max(hi, t.position());
            }
            return false;
        });
        // The larger side is enough even if the circle isn't closed: three quarters of a turn
        // already reach both ends of one axis.
        EXPECT_IN(std::max(hi.x - lo.x, hi.z - lo.z), k.circleMetres, "turning circle m");
    }
}

TEST(DriveModel, FullLockFromTheKeyboardAtSpeedTurnsWithoutSpinningOrRolling) {
    for (const char* name : {"hatchback", "saloon", "van"}) {
        for (const float kmh : {60.0f, 110.0f}) {
            Drive d(name, {0, 0, -800});
            // Read at a standstill, to compare with the narrower lock at speed.
            const float lockAtRest = d.c.steerLimit();
            d.c.setInputs(1, 0, false);
            ASSERT_GT(d.yard.runUntil(40, [&] { return d.c.speedKmh() >= kmh; }), 0.0f) << name;
            d.c.setInputs(0.3f, 1, false);
            float slip = 0.0f, lowestUp = 1.0f;
            const Vec3 heading = d.car->transform().forward();
            d.yard.runUntil(2.0f, [&] {
                Vec3 v = d.car->getComponent<Rigidbody>()->velocity();
                // Leaves out bouncing, so that slip is the angle on the ground between where the
                // car goes and where it points. Going 1 m/s sideways at 10 m/s forward is 5.7
                // degrees.
                v.y = 0.0f;
                slip = std::max(slip, angle(v, d.car->transform().forward()));
                // The up vector's height is the cosine of the lean, so 0.97 allows about 14
                // degrees.
                lowestUp = std::min(lowestUp, d.car->transform().up().y);
                return false;
            });
            EXPECT_LT(d.c.steerLimit(), lockAtRest * 0.5f) << name << " the lock narrows with speed";
            EXPECT_GT(angle(heading, d.car->transform().forward()), 30.0f)
                << name << " " << kmh << " it turns";
            EXPECT_LT(slip, 8.0f) << name << " " << kmh << " the tyres hold";
            EXPECT_GT(lowestUp, 0.97f) << name << " " << kmh << " no roll-over";
            d.c.setInputs(0.3f, 0, false); // key released: it straightens and drives on
            d.yard.runUntil(2.0f, [] { return false; });
            EXPECT_LT(std::abs(d.car->getComponent<Rigidbody>()->angularVelocity().y), 0.1f) << name;
            EXPECT_GT(d.c.speedKmh(), kmh * 0.6f) << name;
        }
    }
}

TEST(DriveModel, BackBrakesToAStopThenReversesAndForwardDrivesOnAgain) {
    Drive d("hatchback");
    d.c.setInputs(1, 0, false);
    d.yard.runUntil(10, [&] { return d.c.speedKmh() >= 30.0f; });
    d.c.setInputs(-1, 0, false);
    // From 30 km/h, or 8.3 m/s, half a second of braking at the stopping figures above takes off 3
    // to 4 m/s, so the car must still be rolling forward.
    d.yard.runUntil(0.5f, [] { return false; });
    EXPECT_GT(d.c.speed(), 1.0f) << "still rolling forward, braking";
    EXPECT_GT(d.c.gear(), 0);
    EXPECT_GT(d.c.brake(), 0.9f);
    // Starting at 0 means that only reversing, where speed is negative, can lower it.
    float slowest = 0.0f;
    d.yard.runUntil(8, [&] {
        slowest = std::min(slowest, d.c.speed());
        return false;
    });
    EXPECT_EQ(d.c.gear(), -1);
    EXPECT_LT(slowest, -d.c.maxReverseSpeed * 0.9f) << "reverses";
    EXPECT_GT(slowest, -d.c.maxReverseSpeed - 0.5f) << "no faster than reverse allows";
    d.c.setInputs(1, 0, false); // forward brakes the reversing car, then drives forward
    d.yard.runUntil(6, [&] { return d.c.speed() > 3.0f; });
    // Little more than 3 m/s is too slow for a shift up, so first gear also shows that it has left
    // reverse.
    EXPECT_EQ(d.c.gear(), 1);
    EXPECT_GT(d.c.speed(), 3.0f);
}

TEST(DriveModel, OnlyTheDriverTheStatusNamesMovesTheCar) {
    // What each status should allow, with the same full throttle given to each, so the status is
    // the only difference.
    struct Case {
        VehicleStatus status;
        bool moves;
        bool engine;
    };
    for (const Case k :
         {Case{VehicleStatus::Parked, false, false}, Case{VehicleStatus::EmptyEngineRunning, false, true},
          Case{VehicleStatus::PlayerDriving, true, true}, Case{VehicleStatus::AIDriving, true, true}}) {
        Yard y;
        GameObject* car = y.spawn("hatchback");
        CarController& c = controller(*car);
        c.setStatus(k.status);
        c.setInputs(1, 0, false);
        y.runUntil(3, [] { return false; });
        // Compares two truths: a car that may move must pass 3 m, and one that may not must stay
        // short of it. AIDriving moves here without an AIDriver, as the status alone lets the
        // inputs through.
        EXPECT_EQ(car->transform().position().z > 3.0f, k.moves) << vehicleStatusName(k.status);
        EXPECT_EQ(c.engineRunning(), k.engine) << vehicleStatusName(k.status);
        EXPECT_EQ(c.rpm() > 0.0f, k.engine) << vehicleStatusName(k.status);
    }
}
