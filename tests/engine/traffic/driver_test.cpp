// The traffic driver's rules on small roads: its lane at the speed limit, turns, gaps to a
// stopped car, people and the player on its lane, the rule at its stop line, and getting unstuck.
#include "tests/engine/traffic/traffic_fixture.h"

#include "engine/core/transform.h"
#include "engine/traffic/traffic_driver.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace traffic_test;

namespace {

// The object must have a CarController, as the vehicles made by Road do; there is no null to check
// for.
CarController& controller(GameObject& car) {
    return *car.getComponent<CarController>();
}

// The bumper-to-bumper gap between two cars one behind the other along +z.
float gapAlongZ(GameObject& behind, GameObject& ahead) {
    // Distance between the origins less half of each length, so it turns negative when the two
    // overlap. With origins 10 m apart and half lengths of 2 m the gap is 6 m. Both cars need a
    // TrafficDriver.
    return ahead.transform().position().z - behind.transform().position().z -
           behind.getComponent<TrafficDriver>()->halfLength() - ahead.getComponent<TrafficDriver>()->halfLength();
}

} // namespace

TEST(TrafficDriver, KeepsToItsLaneAtTheSpeedLimit) {
    for (const char* name : {"hatchback", "van", "motorbike"}) {
        Road road(straightRoad(600.0f, 12.0f));
        GameObject* car = road.car(0, 5.0f, name);
        TrafficDriver& d = road.driver(*car);
        float fastest = 0.0f, widest = 0.0f;
        // The callback measures and returns false, so the full 35 s are run. Even at 12.36 m/s a
        // car covers about 433 m in that time and does not reach the end of the 600 m road.
        road.runUntil(35.0f, [&] {
            fastest = std::max(fastest, controller(*car).speed());
            // The lane runs along x = 0, so |x| is the distance from its centre. The first 35 m
            // after the start are left out, while the car settles.
            if (car->transform().position().z > 40.0f)
                widest = std::max(widest, std::abs(car->transform().position().x));
            return false;
        });
        EXPECT_TRUE(d.isDriving()) << name;
        // Between 10.8 and 12.36 m/s: it may overshoot the limit by 3% and must come within 10% of
        // it.
        EXPECT_LE(fastest, 12.0f * 1.03f) << name;
        EXPECT_GE(fastest, 12.0f * 0.9f) << name;
        EXPECT_LT(widest, 0.6f) << name << ": off the centre line";
        EXPECT_EQ(controller(*car).crashCount(), 0) << name;
    }
}

TEST(TrafficDriver, TurnsOntoTheLaneItChoseAndKeepsToTheTurn) {
    const StopRule rules[4] = {StopRule::None, StopRule::None, StopRule::None, StopRule::None};
    int reachedArms = 0;
    for (int seed = 0; seed < 6; ++seed) {
        Junction j = junction(rules);
        Road road(j.graph);
        // The seed decides which turn is picked, so it is set before the car is made. Seeds 1 to 6
        // give runs that can be repeated.
        road.traffic.random().seed(static_cast<std::uint64_t>(seed + 1));
        GameObject* car = road.car(j.in[2], 40.0f); // from the south
        TrafficDriver& d = road.driver(*car);
        // The driver plans its turn as the world steps, so one step is needed before the plan can
        // be read.
        road.world.stepFixed(1);
        const int turn = d.plannedTurn();
        ASSERT_GE(turn, 0);
        // A turn made by junction() leads to exactly one lane, the way out of an arm, so front()
        // is where the car must end up.
        const int target = road.traffic.lanes()->lane(turn)->next.front();
        float widest = 0.0f;
        const float took = road.runUntil(30.0f, [&] {
            // Measured against the lane the driver is on at that moment, so the curve of the turn
            // is checked as well as the straight lanes. Going on for 20 m into the target includes
            // the way it straightens out.
            const LaneProjection p = road.traffic.tracks().project(d.lane(), car->transform().position());
            widest = std::max(widest, p.offset);
            return d.lane() == target && d.laneDistance() > 20.0f;
        });
        EXPECT_GT(took, 0.0f) << "onto the lane of its turn";
        EXPECT_LT(widest, 1.2f) << "keeps to its lanes, the turn's too";
        // One bit for each arm reached: arms 0 and 3 give 1 | 8 = 9, two bits set. Arm 2, where
        // the car comes from, is what is left when no other matches.
        reachedArms |= 1 << (target == j.out[0] ? 0 : target == j.out[1] ? 1 : target == j.out[3] ? 3 : 2);
    }
    EXPECT_GE(__builtin_popcount(static_cast<unsigned>(reachedArms)), 2) << "it chooses among the turns";
}

TEST(TrafficDriver, StopsBehindAStoppedCar) {
    // The car ahead: parked in the lane (nobody's), or a traffic car held at the end of its lane.
    for (const bool traffic : {false, true}) {
        Road road(straightRoad(300.0f, 12.0f));
        GameObject* ahead = traffic ? road.car(0, 270.0f) : road.parked("saloon", {0, 0, 150}, 0.0f);
        // The time is far longer than the 40 s of the run, so the waiting car is not removed as
        // stuck and stays there to be met.
        if (traffic)
            road.driver(*ahead).stuckSeconds = 1000.0f; // it waits at the end of a road to nowhere
        GameObject* car = road.car(0, 5.0f);
        float gap = 1e9f;
        road.runUntil(40.0f, [&] {
            // gapAlongZ needs a TrafficDriver on both cars, which the parked one lacks. Its rear
            // is therefore taken as 2.5 m short of its place, at z = 147.5.
            if (traffic)
                gap = std::min(gap, gapAlongZ(*car, *ahead));
            else
                gap = std::min(gap, 150.0f - 2.5f - car->transform().position().z -
                                        road.driver(*car).halfLength());
            return false;
        });
        EXPECT_LT(std::abs(controller(*car).speed()), 0.2f) << (traffic ? "traffic" : "parked");
        EXPECT_GT(gap, 1.0f) << "never touches it";
        EXPECT_LT(gap, road.driver(*car).followGap + 3.0f) << "closes up behind it";
        EXPECT_EQ(controller(*car).crashCount(), 0);
        // The two cases are told apart by the reason for waiting: another traffic car, or a
        // vehicle that is not driven by the traffic.
        EXPECT_EQ(road.driver(*car).waiting(), traffic ? TrafficWait::Car : TrafficWait::Vehicle);
    }
}

TEST(TrafficDriver, StopsBehindACarTakingAnotherTurnOutOfItsLane) {
    // The car ahead has just left the southern arm on one turn and waits there; the one behind
    // means to take another out of the same lane, whose first metres the two share.
    const StopRule rules[4] = {StopRule::None, StopRule::None, StopRule::None, StopRule::None};
    for (const int to : {0, 1, 3}) {
        Junction j = junction(rules);
        Road road(j.graph);
        // Any turn but the one under test: arm 1 when that is 0, otherwise 0.
        const int other = to == 0 ? 1 : 0;
        GameObject* ahead = road.car(j.turn(2, other), 1.0f);
        // A speed factor of 0 holds it 1 m into its turn, and the long stuck time keeps it from
        // being removed during the 20 s.
        road.driver(*ahead).speedFactor = 0.0f;
        road.driver(*ahead).stuckSeconds = 1000.0f;
        GameObject* car = road.car(j.in[2], 30.0f);
        road.world.stepFixed(1);
        // Chosen after a first step, in place of whatever the driver picked by itself, and
        // asserted because the case means nothing on another turn.
        ASSERT_TRUE(road.driver(*car).chooseTurn(j.turn(2, to))) << to;
        road.runUntil(20.0f, [] { return false; });
        EXPECT_EQ(controller(*car).crashCount(), 0) << "towards arm " << to;
        EXPECT_LT(std::abs(controller(*car).speed()), 0.2f) << "towards arm " << to;
        // The two may stand at an angle to each other, so the distance of their centres is
        // compared with the sum of the half lengths, not a gap along z.
        EXPECT_GT(flat(car->transform().position(), ahead->transform().position()),
                  road.driver(*car).halfLength() + road.driver(*ahead).halfLength())
            << "towards arm " << to;
    }
}

TEST(TrafficDriver, StopsForSomeoneOnItsLaneAndGoesOnWhenTheyLeave) {
    for (const bool player : {false, true}) {
        Road road(straightRoad(400.0f, 12.0f));
        // Half a metre beside the centre line, still well inside the car's path.
        GameObject& who = road.person({0.5f, 0.0f, 90.0f}, player);
        GameObject* car = road.car(0, 5.0f);
        TrafficDriver& d = road.driver(*car);
        float nearest = 1e9f;
        road.runUntil(20.0f, [&] {
            // From the front bumper to the person's place at z = 90.
            nearest = std::min(nearest, 90.0f - car->transform().position().z - d.halfLength());
            return false;
        });
        const char* what = player ? "the player" : "a pedestrian";
        EXPECT_LT(std::abs(controller(*car).speed()), 0.2f) << what;
        EXPECT_GT(nearest, 1.0f) << what << " is never touched";
        EXPECT_LT(nearest, d.personGap + 3.0f) << what;
        EXPECT_EQ(d.waiting(), TrafficWait::Person);
        // The person's body can be pushed, so having moved less than 5 cm shows that the car did
        // not shove them.
        EXPECT_LT(flat(who.transform().position(), {0.5f, 0.0f, 90.0f}), 0.05f);
        who.transform().setPosition({6.0f, 0.0f, 90.0f}); // onto the pavement
        // 30 m beyond where the person stood. runUntil gives -1 when the time runs out, so a
        // positive result means that the car got there.
        const float took = road.runUntil(15.0f, [&] { return car->transform().position().z > 120.0f; });
        EXPECT_GT(took, 0.0f) << "drives on once " << what << " has left its lane";
    }
}

TEST(TrafficDriver, WaitsAtARedLightAndGoesOnGreen) {
    const StopRule rules[4] = {StopRule::Lights, StopRule::Lights, StopRule::Lights, StopRule::Lights};
    Junction j = junction(rules);
    Road road(j.graph);
    // From the south: phase 1, red for the first 17 s (green and amber of the east-west phase).
    GameObject* car = road.car(j.in[2], 30.0f);
    TrafficDriver& d = road.driver(*car);
    const float lineZ = -9.0f;
    float closest = 1e9f;
    // Stops half a second before the change at 17 s, so that the checks below still see the red
    // light.
    road.runUntil(16.5f, [&] {
        closest = std::min(closest, lineZ - car->transform().position().z - d.halfLength());
        return false;
    });
    EXPECT_EQ(road.traffic.light(j.in[2]), LightState::Red);
    EXPECT_GT(closest, 0.0f) << "stops before its line";
    EXPECT_LT(std::abs(controller(*car).speed()), 0.2f);
    EXPECT_EQ(d.waiting(), TrafficWait::Line);
    const float took = road.runUntil(10.0f, [&] { return car->transform().position().z > 0.0f; });
    EXPECT_GT(took, 0.0f) << "goes on green";
    // Past the middle of the junction before 17 s would mean that it had crossed on red.
    EXPECT_GE(road.traffic.clock(), 17.0f);
}

// Two cars whose paths cross come to the junction at once: the one with priority goes first.
struct WhoGoesFirst {
    const char* what;
    // By arm, in the order that junction() builds them: 0 at +z, 1 at +x, 2 at -z, 3 at -x.
    StopRule rules[4];
    int firstFrom, firstTo;   // arms
    int secondFrom, secondTo;
    float firstAlong, secondAlong; // where they start on their lanes in (80 m long)
};

TEST(TrafficDriver, GivesWayByTheRulesOfTheJunction) {
    // In the first two cases the car that must wait is the nearer one, so that arriving early
    // cannot explain the order: from the side street it has 80 - 55 = 25 m to its line, the other
    // 80 - 40 = 40 m. In the third, arriving first is the rule itself, with 20 m against 35 m.
    const WhoGoesFirst cases[] = {
        {"the road that runs through before a side street",
         {StopRule::GiveWay, StopRule::None, StopRule::GiveWay, StopRule::None}, 3, 1, 2, 0, 40.0f, 55.0f},
        {"straight on before a left turn across it, both on green",
         {StopRule::Lights, StopRule::Lights, StopRule::Lights, StopRule::Lights}, 1, 3, 3, 0, 45.0f, 55.0f},
        {"at a four-way stop, the first to come to its line",
         {StopRule::Stop, StopRule::Stop, StopRule::Stop, StopRule::Stop}, 0, 2, 1, 3, 60.0f, 45.0f},
    };
    for (const WhoGoesFirst& c : cases) {
        Junction j = junction(c.rules);
        Road road(j.graph);
        GameObject* first = road.car(j.in[c.firstFrom], c.firstAlong);
        GameObject* second = road.car(j.in[c.secondFrom], c.secondAlong);
        road.world.stepFixed(1);
        ASSERT_TRUE(road.driver(*first).chooseTurn(j.turn(c.firstFrom, c.firstTo))) << c.what;
        ASSERT_TRUE(road.driver(*second).chooseTurn(j.turn(c.secondFrom, c.secondTo))) << c.what;
        // Places in the order of entry, with 0 for not in yet. If the second went in first, the
        // values would be 2 and 1 and both checks would fail.
        int order = 0, firstIn = 0, secondIn = 0;
        float slowestSecond = 1e9f;
        const Vec3 centre{0.0f};
        road.runUntil(40.0f, [&] {
            // Being near is not enough, as a car may wait close to its line; it must also have
            // committed itself to crossing.
            if (!firstIn && road.driver(*first).committed() && flat(first->transform().position(), centre) < 9.0f)
                firstIn = ++order;
            if (!secondIn && road.driver(*second).committed() && flat(second->transform().position(), centre) < 9.0f)
                secondIn = ++order;
            // Its speed is watched within 20 m of the centre, which takes in the approach to the
            // line.
            if (flat(second->transform().position(), centre) < 20.0f)
                slowestSecond = std::min(slowestSecond, std::abs(controller(*second).speed()));
            return firstIn && secondIn;
        });
        EXPECT_EQ(firstIn, 1) << c.what;
        EXPECT_EQ(secondIn, 2) << c.what;
        EXPECT_EQ(controller(*first).crashCount() + controller(*second).crashCount(), 0) << c.what;
        if (c.rules[c.secondFrom] == StopRule::Stop) {
            EXPECT_LT(slowestSecond, 0.6f) << "a stop sign means a stop";
        }
    }
}

TEST(TrafficDriver, IsRemovedOutOfViewWhenItCannotGetOn) {
    Road road(straightRoad(300.0f, 12.0f));
    // 12 m wide and centred on x = 0, so there is no way round within 6 m to either side; centred
    // at y = 1 and 2 m high, it stands on the ground.
    road.wall({0.0f, 1.0f, 60.0f}, {12.0f, 2.0f, 1.0f}); // across the road: nobody the driver watches for
    GameObject* car = road.car(0, 5.0f);
    road.driver(*car).stuckSeconds = 8.0f;
    ASSERT_EQ(road.traffic.liveVehicles(), 1);
    const float took = road.runUntil(40.0f, [&] { return road.traffic.liveVehicles() == 0; });
    // The stuck time cannot have run out earlier than its 8 s, and driving up to the wall comes on
    // top.
    EXPECT_GT(took, 8.0f);
    EXPECT_EQ(road.traffic.recoveries(), 1);
}

TEST(TrafficDriver, FindsItsWayBackOntoItsLane) {
    Road road(straightRoad(300.0f, 12.0f));
    GameObject* car = road.car(0, 30.0f);
    // Just the transform is changed: the driver still has lane 0 and 30 m as its start and must
    // steer back from 7 m to the side.
    car->transform().setPositionAndRotation({7.0f, 0.05f, 30.0f}, euler(0.0f, 60.0f, 0.0f)); // beside the road, askew
    TrafficDriver& d = road.driver(*car);
    const float took = road.runUntil(20.0f, [&] { return car->transform().position().z > 90.0f && d.laneOffset() < 0.5f; });
    EXPECT_GT(took, 0.0f);
    // It has to get back by driving, not by being put right as a stuck car.
    EXPECT_EQ(road.traffic.recoveries(), 0);
}

TEST(TrafficDriver, AMotorbikeWithoutItsRiderIsNoLongerDriven) {
    Road road(straightRoad(300.0f, 12.0f));
    GameObject* bike = road.car(0, 5.0f, "motorbike");
    TrafficDriver& d = road.driver(*bike);
    GameObject* handle = bike->findChild("HandleTrigger");
    ASSERT_NE(handle, nullptr);
    road.runUntil(6.0f, [] { return false; });
    EXPECT_TRUE(d.isDriving());
    EXPECT_FALSE(handle->activeSelf()) << "an AI-driven bike cannot be got on";
    ASSERT_TRUE(bike->getComponent<Motorbike>()->dismountRider());
    // Five steps, enough for the driver to notice that the rider is gone.
    road.runUntil(0.1f, [] { return false; });
    EXPECT_FALSE(d.isDriving());
    EXPECT_TRUE(handle->activeSelf()) << "an empty bike can";
    EXPECT_EQ(controller(*bike).status, VehicleStatus::EmptyEngineRunning);
}
