// Getting in and out through the "HandleTrigger" volume, the exit spot search and the
// player's controls of the car.
#include "tests/engine/vehicle/vehicle_fixture.h"

#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/get_in_trigger.h"
#include "engine/vehicle/motorbike.h"
#include "engine/vehicle/vehicle_driver_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace engine;
using namespace vehicle_test;

namespace {

// A hatchback at the origin facing +Z (its driver sits on the left, -X) and a player beside it.
struct Door {
    std::vector<std::string> events; // first: the volume's listeners write to it until the yard goes
    Yard yard;
    GameObject* car;
    CarController& c;
    GetInTrigger& door;
    GameObject& player;
    CapsuleCollider& body;

    // The volume is looked up by name in the spawned template and used unchecked, so the hatchback
    // must have it. The default place, 5 m to the left, is outside the volume; the tests that want
    // the player at the door pass x = -1.7.
    explicit Door(Vec3 playerAt = {-5, 0, 0})
        : car(yard.spawn("hatchback")), c(controller(*car)),
          door(*car->findChild(GetInTrigger::kVolumeName)->getComponent<GetInTrigger>()),
          player(yard.world.create("Player")), body(player.addComponent<CapsuleCollider>()) {
        player.tag = "Player";
        player.layer = 8;
        player.transform().setPosition(playerAt);
        Rigidbody& rb = player.addComponent<Rigidbody>();
        rb.setMass(70);
        rb.setConstraints(Freeze::Rotation);
        // A capsule 1.8 high centred at 0.9 has its lowest point at the player's origin. The
        // ground's top is at y = 0, so a player whose position has y = 0 is standing on it, which
        // the exit tests rely on.
        body.setCenter({0, 0.9f, 0});
        body.setRadius(0.3f);
        body.setHeight(1.8f);
        // The listeners go on before the first step, so a player who starts inside the volume
        // still gets the "entered" event recorded.
        door.playerEntered.addListener([this](Ref<GameObject> g) { events.push_back("entered " + g->name); });
        door.playerLeft.addListener([this](Ref<GameObject> g) { events.push_back("left " + g->name); });
        door.gotIn.addListener([this](Ref<GameObject> g) { events.push_back("in " + g->name); });
        door.gotOut.addListener([this](Ref<GameObject> g) { events.push_back("out " + g->name); });
        yard.world.stepSeconds(0.5f);
    }
    void step(float seconds = 0.2f) { yard.world.stepSeconds(seconds); }
    // In the car's own frame the driver's side is negative x and the back negative z, wherever the
    // car has driven or turned to.
    Vec3 local(Vec3 world) const { return car->transform().inverseTransformPoint(world); }
};

} // namespace

TEST(GetIn, StandingInTheHandleTriggerIsToldOnceAndLeavingItToo) {
    Door d;
    EXPECT_FALSE(d.door.playerInside());
    // The crate has a rigidbody and lies where the player will stand a moment later, so the
    // missing tag is what keeps it from being reported.
    GameObject& crate = d.yard.box("Crate", {-1.8f, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    crate.addComponent<Rigidbody>();
    d.step();
    EXPECT_TRUE(d.events.empty()) << "only the driver's tag counts";

    d.player.transform().setPosition({-1.7f, 0, 0.5f});
    d.step();
    EXPECT_TRUE(d.door.playerInside());
    EXPECT_EQ(d.door.playerInVolume(), &d.player);
    d.player.transform().setPosition({-1.5f, 0, -0.5f}); // moving about inside
    d.step();
    d.player.transform().setPosition({-6, 0, 0});
    d.step();
    EXPECT_FALSE(d.door.playerInside());
    // The whole list is compared, so a second "entered" from the move inside the volume would fail
    // here.
    EXPECT_EQ(d.events, (std::vector<std::string>{"entered Player", "left Player"}));
}

TEST(GetIn, EnteringSeatsTheDriverAndLeavingPutsThemOnFreeGroundAtTheDriversDoor) {
    Door d({-1.7f, 0, 0});
    ASSERT_EQ(d.door.enter(d.player), VehicleEntryResult::Done);
    EXPECT_EQ(d.c.status, VehicleStatus::PlayerDriving);
    EXPECT_EQ(d.door.driver(), &d.player);
    EXPECT_FALSE(d.body.enabled()) << "the driver's colliders would fight the car";
    EXPECT_TRUE(d.player.getComponent<Rigidbody>()->isKinematic());

    // Some steering is mixed in so that the seat is followed through a turn, not just along a
    // straight line.
    d.c.setInputs(1, 0.3f, false);
    d.step(3.0f);
    const Transform& seat = d.car->findChild("DriverSeat")->transform();
    EXPECT_LT(glm::length(d.player.transform().position() - seat.position()), 0.01f) << "carried on the seat";
    EXPECT_GT(d.car->transform().position().z, 5.0f);
    // leave() refuses with TooFast while the car is moving quickly, so it is braked almost to a
    // standstill first. The inputs then go back to zero, so that no drive is left on when the
    // driver gets out.
    d.c.setInputs(-1, 0, false);
    d.yard.runUntil(5, [&] { return std::abs(d.c.speed()) < 0.3f; });
    d.c.setInputs(0, 0, false);

    ASSERT_EQ(d.door.leave(), VehicleEntryResult::Done);
    const Vec3 out = d.local(d.player.transform().position());
    // The player's position is the middle of the capsule, so its 0.3 radius is added to the body's
    // side at 0.86: the centre has to lie beyond x = -1.16 for the capsule to clear the car.
    EXPECT_LT(out.x, -0.86f - 0.3f) << "beside the driver's door, clear of the body";
    EXPECT_NEAR(out.z, -0.35f, 0.8f);
    EXPECT_NEAR(d.player.transform().position().y, 0.0f, 0.05f) << "on the ground";
    EXPECT_TRUE(d.body.enabled());
    EXPECT_FALSE(d.player.getComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(d.c.status, VehicleStatus::EmptyEngineRunning);
    EXPECT_TRUE(d.c.engineRunning());
    const Vec3 parked = d.car->transform().position();
    d.step(2.0f);
    EXPECT_LT(glm::length(d.car->transform().position() - parked), 0.05f) << "the empty car stays put";
    // The exit place was kept in the car's frame and is turned back into world space here, so this
    // holds only if neither the car nor the driver has drifted since.
    EXPECT_LT(glm::length(d.player.transform().position() - d.car->transform().transformPoint(out)), 0.05f)
        << "the driver stands where they got out";
    // Seated, the driver's colliders are off: out of the volume; out of the car, back in it.
    EXPECT_EQ(d.events, (std::vector<std::string>{"entered Player", "left Player", "in Player", "out Player",
                                                  "entered Player"}));
}

TEST(GetIn, RefusalsLeaveTheCarAndTheDriverAsTheyWere) {
    {
        Door d({-1.7f, 0, 0});
        EXPECT_EQ(d.door.leave(), VehicleEntryResult::NoDriver);
        ASSERT_EQ(d.door.enter(d.player), VehicleEntryResult::Done);
        // Only the occupied seat matters here: the second object is a bare one with no collider,
        // and it is refused before the car has moved.
        GameObject& other = d.yard.world.create("Other");
        EXPECT_EQ(d.door.enter(other), VehicleEntryResult::Occupied);
        d.c.setInputs(1, 0, false);
        d.step(3.0f);
        EXPECT_EQ(d.door.leave(), VehicleEntryResult::TooFast);
        EXPECT_EQ(d.door.driver(), &d.player) << "still at the wheel";
        EXPECT_FALSE(d.body.enabled());
        EXPECT_EQ(d.c.status, VehicleStatus::PlayerDriving);
    }
    {
        Door moving({-1.7f, 0, 0});
        // The seat is free in this status, so the 8 m/s set directly on the body is the only
        // reason left to refuse.
        moving.c.setStatus(VehicleStatus::EmptyEngineRunning);
        moving.car->getComponent<Rigidbody>()->setVelocity({0, 0, 8});
        moving.step(0.1f);
        EXPECT_EQ(moving.door.enter(moving.player), VehicleEntryResult::TooFast);
        EXPECT_TRUE(moving.body.enabled());
        // The car rolls without a driver for three seconds, which must slow it enough that the
        // last enter() below is no longer TooFast.
        moving.step(3.0f);
        // No object sits in the seat; the AIDriving status alone has to make the car count as
        // occupied. Setting it to Parked frees it again.
        moving.c.setStatus(VehicleStatus::AIDriving);
        EXPECT_EQ(moving.door.enter(moving.player), VehicleEntryResult::Occupied) << "an AI at the wheel";
        moving.c.setStatus(VehicleStatus::Parked);
        EXPECT_EQ(moving.door.enter(moving.player), VehicleEntryResult::Done);
    }
    {
        Yard y;
        GameObject* bike = y.spawn("motorbike");
        // This player has no tag, collider or rigidbody and stands at the origin, yet the last
        // enter() succeeds: enter() must cope with a driver who lacks all of them.
        GameObject& player = y.world.create("Player");
        y.world.stepSeconds(0.2f);
        GetInTrigger& door = *bike->findChild(GetInTrigger::kVolumeName)->getComponent<GetInTrigger>();
        EXPECT_EQ(door.enter(player), VehicleEntryResult::Occupied) << "the rider is on it";
        bike->getComponent<Motorbike>()->dismountRider();
        y.world.stepSeconds(3.0f);
        bike->transform().setPositionAndRotation(bike->transform().position(), kIdentity); // stood up again
        y.world.stepSeconds(0.5f);
        EXPECT_EQ(door.enter(player), VehicleEntryResult::Done);
    }
    {
        Door wreck({-1.7f, 0, 0});
        // Only the controller component is destroyed; the car object and its trigger stay, so
        // enter() can still be called and finds no vehicle. From here on wreck.c must not be used.
        wreck.yard.world->destroy(&wreck.c);
        wreck.step();
        EXPECT_EQ(wreck.door.enter(wreck.player), VehicleEntryResult::NoVehicle);
        EXPECT_TRUE(wreck.body.enabled());
    }
}

// Each case gets a fresh yard, seats the driver, then builds its obstacles around the car. The
// place findExitSpot() names is checked in the car's frame before leave() is asked to use it.
TEST(ExitSpot, TheDriversSideFirstThenTheOtherSideThenBehindOrInFront) {
    enum class Expect { Left, Right, Behind, None };
    struct Case {
        const char* what;
        std::function<void(Door&)> build;
        Expect expect;
    };
    const Case cases[] = {
        {"open ground", [](Door&) {}, Expect::Left},
        {"a wall along the driver's side",
         [](Door& d) {
             // The wall's near face is at x = -1.4 and the car's side at about -0.86. The 0.54 m
             // between them is less than the 0.6 m width of the player's capsule.
             d.yard.box("Wall", {-1.6f, 1.5f, 0}, {0.4f, 3, 20});
         },
         Expect::Right},
        {"a thin fence right at the driver's door: not through it",
         [](Door& d) {
             // The fence fills only x = -1.05 to -0.99 and the ground beyond it is free. Testing
             // the standing place alone would accept that ground; the way there from the door has
             // to be tested too.
             d.yard.box("Fence", {-1.02f, 1.0f, 0}, {0.06f, 2, 20});
         },
         Expect::Right},
        {"a car parked alongside on the driver's side",
         [](Door& d) {
             d.yard.spawn("saloon", {-2.6f, 0, 0});
         },
         Expect::Right},
        {"cars on both sides",
         [](Door& d) {
             // Both ends of the car are open here, so expecting Behind also fixes that the back is
             // tried before the front.
             d.yard.spawn("saloon", {-2.5f, 0, 0});
             d.yard.spawn("van", {2.6f, 0, 0});
         },
         Expect::Behind},
        {"walls on both sides and cars in front and behind",
         [](Door& d) {
             // The inner faces are at x = -1.3 and 1.3, leaving about 0.44 m on each side, and the
             // cars 4.3 m away close both ends.
             d.yard.box("WallL", {-1.5f, 1.5f, 0}, {0.4f, 3, 20});
             d.yard.box("WallR", {1.5f, 1.5f, 0}, {0.4f, 3, 20});
             d.yard.spawn("hatchback", {0, 0, 4.3f});
             d.yard.spawn("hatchback", {0, 0, -4.3f});
         },
         Expect::None},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The player starts 12 m behind the car, away from all the obstacles, and still gets in:
        // enter() does not ask for the player to be inside the volume.
        Door d({0, 0, -12});
        ASSERT_EQ(d.door.enter(d.player), VehicleEntryResult::Done);
        k.build(d);
        // Gives the cars just spawned a second to settle before the search looks at them.
        d.step(1.0f);
        const std::optional<ExitSpot> spot = d.door.findExitSpot();
        if (k.expect == Expect::None) {
            EXPECT_FALSE(spot);
            EXPECT_EQ(d.door.leave(), VehicleEntryResult::NoFreeSpot);
            EXPECT_EQ(d.door.driver(), &d.player) << "boxed in: the driver stays in";
            EXPECT_FALSE(d.body.enabled());
            // There is no spot to read in this case, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(spot);
        const Vec3 at = d.local(spot->position);
        if (k.expect == Expect::Left) {
            EXPECT_LT(at.x, -1.1f);
        }
        if (k.expect == Expect::Right) {
            EXPECT_GT(at.x, 1.1f);
        }
        if (k.expect == Expect::Behind) {
            EXPECT_LT(at.z, -2.2f);
        }
        ASSERT_EQ(d.door.leave(), VehicleEntryResult::Done);
        d.step(0.5f);
        // If the chosen place overlapped something, the physics would shove the freed body away
        // during this half second and it would show up as speed.
        EXPECT_LT(glm::length(d.player.getComponent<Rigidbody>()->velocity()), 0.5f)
            << "nothing pushes the driver out";
        EXPECT_NEAR(d.player.transform().position().y, 0.0f, 0.05f);
    }
}

TEST(GetIn, ACarDestroyedWithItsDriverInsideLetsTheDriverGoFirst) {
    Door d({-1.7f, 0, 0});
    ASSERT_EQ(d.door.enter(d.player), VehicleEntryResult::Done);
    // The controller and the trigger go with the car, so d.c and d.door are off limits after the
    // step and only the player is looked at.
    d.yard.world->destroy(d.car);
    d.step();
    EXPECT_TRUE(d.body.enabled());
    EXPECT_FALSE(d.player.getComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(d.player.activeInHierarchy());
}

TEST(VehicleDriverInput, ThePlayersAxesDriveTheCarOnlyWhileThePlayerIsAtTheWheel) {
    Door d({-1.7f, 0, 0});
    VehicleDriverInput& controls = *d.car->getComponent<VehicleDriverInput>();
    EXPECT_FALSE(controls.enabled());
    // Enabling the component is not enough by itself: with the axis fully forward for a second,
    // the parked car must not move until enter() makes the player its driver.
    controls.setEnabled(true);
    Input::system().setScriptedAxis("Vertical", 1.0f);
    d.step(1.0f);
    EXPECT_LT(d.car->transform().position().z, 0.3f) << "parked";
    ASSERT_EQ(d.door.enter(d.player), VehicleEntryResult::Done);
    d.step(2.0f);
    EXPECT_GT(d.c.speed(), 5.0f);
    Input::system().setScriptedAxis("Vertical", 0.0f);
    Input::system().setScriptedAxis("Horizontal", -1.0f);
    d.step(1.0f);
    EXPECT_LT(d.c.steerAngle(), -5.0f) << "left turns left";
    Input::system().setScriptedAxis("Horizontal", 0.0f);

    // Puts the car on its roof a metre up and lets it drop, so that isFlipped() is reached through
    // the physics and the key has something to right.
    d.car->transform().setPositionAndRotation({0, 1.0f, 40}, euler(0, 0, 180));
    d.step(1.0f);
    ASSERT_TRUE(d.c.isFlipped());
    Input::system().pressScriptedKey(keys::R, 0.0f);
    d.step(1.0f);
    EXPECT_FALSE(d.c.isFlipped()) << "the righting key";

    Input::system().setScriptedAxis("Vertical", 1.0f);
    d.step(1.0f);
    ASSERT_GT(d.c.speed(), 2.0f);
    // The axis is still at 1 and no step runs before the check, so switching the component off
    // must itself clear the throttle it last gave the car.
    controls.setEnabled(false); // the player got out
    EXPECT_EQ(d.c.throttleInput(), 0.0f);
}
