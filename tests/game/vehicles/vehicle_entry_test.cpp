// Getting in and out of vehicles as the player does it: the drive button beside a car, the
// control sets, the figure and the camera while driving, the refusals, and never being left in
// a car that goes away.
#include "tests/game/vehicles/drive_fixture.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/ui/graphic.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"
#include "engine/vehicle/vehicle_driver_input.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"
#include "game/player/controller_input_manager.h"

#include <cmath>
#include <functional>

using namespace engine;
using namespace vehicles_test;
using game::DriveOutcome;

namespace {

bool isActive(GameObject* g) {
    return g && g->activeInHierarchy();
}

} // namespace

TEST_F(DriveFixture, TheDriveButtonShowsOnlyInAVolumeOfAFreeVehicleWhileDrivingIsAllowed) {
    EXPECT_FALSE(driveButtonShown()) << "at the start, clear of every volume";
    EXPECT_EQ(entry().GetIn(), DriveOutcome::OutOfReach);
    EXPECT_FALSE(entry().isDriving());

    standAtTheHatchback();
    EXPECT_TRUE(driveButtonShown());
    EXPECT_EQ(driveLabel(), "Drive");

    gm().CanDrive = false; // a gun in hand
    w().step();
    EXPECT_FALSE(driveButtonShown());
    EXPECT_EQ(entry().GetIn(), DriveOutcome::NotAllowed);
    EXPECT_FALSE(entry().isDriving());
    EXPECT_EQ(car(hatchback()).status, VehicleStatus::Parked);
    gm().CanDrive = true; // hands empty again
    w().step();
    EXPECT_TRUE(driveButtonShown());

    car(hatchback()).setStatus(VehicleStatus::AIDriving); // someone at the wheel
    w().step();
    EXPECT_FALSE(driveButtonShown());
    EXPECT_EQ(entry().GetIn(), DriveOutcome::Occupied);
    car(hatchback()).setStatus(VehicleStatus::Parked);
    w().step();
    EXPECT_TRUE(driveButtonShown());

    standAt({0, 0, 0});
    EXPECT_FALSE(driveButtonShown()) << "leaving the volume hides it";
}

TEST_F(DriveFixture, GettingInSwapsTheControlsTheFigureAndTheCameraAndGettingOutSwapsThemBack) {
    GameObject* playerControls = ui().PlayerControls.get();
    GameObject* carControls = ui().CarControls.get();
    GameObject* figure = gm().PlayerMesh.get();
    auto* bridge = player().getComponent<game::ControllerInputManager>();
    auto* carInput = hatchback().getComponent<VehicleDriverInput>();
    GameObject* carCamera = hatchback().findChild("CarCamera");
    ASSERT_TRUE(playerControls && carControls && figure && bridge && carInput && carCamera);
    EXPECT_EQ(liveCamera(), "GameplayCamera");

    standAtTheHatchback();
    pressDrive();
    ASSERT_TRUE(entry().isDriving());
    EXPECT_EQ(entry().vehicle(), &car(hatchback()));
    EXPECT_EQ(car(hatchback()).status, VehicleStatus::PlayerDriving);
    EXPECT_FALSE(isActive(playerControls));
    EXPECT_TRUE(isActive(carControls));
    EXPECT_FALSE(isActive(figure)) << "the figure would stand through the roof";
    EXPECT_FALSE(bridge->enabled()) << "the keys drive the car, not the character";
    EXPECT_TRUE(carInput->enabled());
    EXPECT_TRUE(isActive(carCamera));
    EXPECT_TRUE(driveButtonShown()) << "the same button gets out";
    EXPECT_EQ(driveLabel(), "Get out");
    EXPECT_EQ(Input::system().context(), "InCar") << "the keys steer, brake and get out";
    w().step();
    EXPECT_EQ(liveCamera(), "CarCamera");

    throttle(1.0f);
    w().stepSeconds(2.0f);
    EXPECT_GT(car(hatchback()).speed(), 5.0f);
    // The dashboard reads the car's speed and gear.
    const Text* speed = at("HUD/Controls/CarControls/CarTouchControls/Dashboard/Speed").getComponent<Text>();
    const Text* gear = at("HUD/Controls/CarControls/CarTouchControls/Dashboard/Gear").getComponent<Text>();
    ASSERT_TRUE(speed && gear);
    EXPECT_NEAR(std::stof(speed->text), car(hatchback()).speedKmh(), 2.0f);
    EXPECT_EQ(gear->text, std::to_string(car(hatchback()).gear()));
    const Transform& seat = hatchback().findChild("DriverSeat")->transform();
    EXPECT_LT(glm::length(player().transform().position() - seat.position()), 0.05f) << "carried on the seat";
    brakeToAStop();
    EXPECT_EQ(speed->text, "0");
    EXPECT_EQ(gear->text, "N") << "at a standstill, though the gearbox is in reverse already";
    throttle(-1.0f);
    w().stepSeconds(1.0f);
    EXPECT_LT(car(hatchback()).speed(), -0.5f);
    EXPECT_EQ(gear->text, "R");
    brakeToAStop();

    pressDrive();
    ASSERT_FALSE(entry().isDriving());
    EXPECT_EQ(car(hatchback()).status, VehicleStatus::EmptyEngineRunning);
    EXPECT_TRUE(isActive(playerControls));
    EXPECT_FALSE(isActive(carControls));
    EXPECT_TRUE(isActive(figure));
    EXPECT_TRUE(bridge->enabled());
    EXPECT_FALSE(carInput->enabled());
    EXPECT_FALSE(isActive(carCamera));
    EXPECT_EQ(driveLabel(), "Drive");
    EXPECT_EQ(Input::system().context(), "OnFoot");
    w().step();
    EXPECT_EQ(liveCamera(), "GameplayCamera");
    // Beside the driver's door (the car's left), on the ground, facing the way the car does.
    const Vec3 out = hatchback().transform().inverseTransformPoint(player().transform().position());
    EXPECT_LT(out.x, -1.1f);
    EXPECT_NEAR(player().transform().position().y, 0.0f, 0.05f);
    EXPECT_GT(glm::dot(player().transform().forward(), hatchback().transform().forward()), 0.95f);
    w().stepSeconds(0.5f);
    EXPECT_TRUE(driveButtonShown()) << "standing at the car again";

    throttle(1.0f); // walking away on foot
    w().stepSeconds(0.3f);
    throttle(0.0f);
    standAt({0, 0, 0});
    EXPECT_FALSE(driveButtonShown());
    EXPECT_LT(std::abs(car(hatchback()).speed()), 0.05f) << "the empty car stays put";
}

TEST_F(DriveFixture, RefusalsChangeNothingAndSayWhyOnTheButton) {
    // A car that rolls on its own cannot be boarded.
    car(hatchback()).setStatus(VehicleStatus::EmptyEngineRunning);
    standAtTheHatchback();
    car(hatchback()).rigidbody()->setVelocity({0, 0, 6});
    w().stepFixed(1);
    EXPECT_EQ(entry().GetIn(), DriveOutcome::TooFast);
    EXPECT_FALSE(entry().isDriving());
    EXPECT_EQ(driveLabel(), "Stop first");
    w().stepSeconds(4.0f);
    EXPECT_EQ(driveLabel(), "Drive") << "the reason shows for a moment";

    standAt(hatchback().transform().transformPoint({-2.0f, 0, 0}));
    pressDrive();
    ASSERT_TRUE(entry().isDriving());

    // Moving: no getting out.
    throttle(1.0f);
    w().stepSeconds(1.5f);
    pressDrive();
    EXPECT_EQ(entry().lastOutcome(), DriveOutcome::TooFast);
    EXPECT_TRUE(entry().isDriving());
    EXPECT_EQ(car(hatchback()).status, VehicleStatus::PlayerDriving);
    EXPECT_EQ(driveLabel(), "Stop first");
    brakeToAStop();
    w().stepSeconds(1.0f);
    EXPECT_EQ(driveLabel(), "Get out");

    // Boxed in: walls along both sides, cars at the bumpers.
    Transform& ct = hatchback().transform();
    auto wall = [&](const char* name, Vec3 local, Vec3 size) {
        GameObject& g = w().create(name);
        g.transform().setPositionAndRotation(ct.transformPoint(local), ct.rotation());
        g.addComponent<BoxCollider>().setSize(size);
    };
    wall("WallL", {-1.5f, 1.5f, 0}, {0.4f, 3, 20});
    wall("WallR", {1.5f, 1.5f, 0}, {0.4f, 3, 20});
    wall("CarAhead", {0, 0.8f, 4.3f}, {1.8f, 1.6f, 4});
    wall("CarBehind", {0, 0.8f, -4.3f}, {1.8f, 1.6f, 4});
    w().stepFixed(2);
    pressDrive();
    EXPECT_EQ(entry().lastOutcome(), DriveOutcome::NoFreeSpot);
    EXPECT_TRUE(entry().isDriving()) << "boxed in, the player stays at the wheel";
    EXPECT_FALSE(isActive(ui().PlayerControls.get()));
    EXPECT_EQ(driveLabel(), "No room");
    EXPECT_LT(glm::length(player().transform().position() - hatchback().findChild("DriverSeat")->transform().position()),
              0.05f);
}

TEST_F(DriveFixture, APlayerInAVehicleThatGoesAwayIsOnFootAgainAtOnce) {
    const std::function<void()> ways[] = {
        [this] { engine().destroy(&hatchback()); },
        [this] { hatchback().setActive(false); },
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "destroyed" : "switched off");
        if (i == 1)
            SetUp();
        standAtTheHatchback();
        pressDrive();
        ASSERT_TRUE(entry().isDriving());
        ways[i]();
        w().step(2);
        EXPECT_FALSE(entry().isDriving());
        EXPECT_TRUE(isActive(ui().PlayerControls.get()));
        EXPECT_FALSE(isActive(ui().CarControls.get()));
        EXPECT_TRUE(isActive(gm().PlayerMesh.get()));
        EXPECT_TRUE(player().getComponent<game::ControllerInputManager>()->enabled());
        EXPECT_FALSE(player().getComponent<Rigidbody>()->isKinematic());
        EXPECT_EQ(liveCamera(), "GameplayCamera");
        EXPECT_EQ(driveLabel(), "Drive");
        EXPECT_EQ(Input::system().context(), "OnFoot");
        // And the player walks again.
        const Vec3 before = player().transform().position();
        Input::system().setScriptedAxis("Horizontal", 1.0f);
        w().stepSeconds(1.0f);
        Input::system().setScriptedAxis("Horizontal", 0.0f);
        EXPECT_GT(glm::length(player().transform().position() - before), 0.5f);
    }
}

TEST_F(DriveFixture, WhileThePlayerMayNotActTheCarTakesNoInputEither) {
    ui().Focus(true);
    standAtTheHatchback();
    EXPECT_EQ(entry().GetIn(), DriveOutcome::NoControl);
    ui().Focus(false);
    ASSERT_EQ(entry().GetIn(), DriveOutcome::Done);

    ui().Focus(true); // a focus shot, a dialogue
    throttle(1.0f);
    w().stepSeconds(1.0f);
    EXPECT_FALSE(hatchback().getComponent<VehicleDriverInput>()->enabled());
    EXPECT_LT(std::abs(car(hatchback()).speed()), 0.2f);
    ui().Focus(false);
    w().stepSeconds(1.0f);
    EXPECT_TRUE(hatchback().getComponent<VehicleDriverInput>()->enabled());
    EXPECT_GT(car(hatchback()).speed(), 2.0f);
}

TEST_F(DriveFixture, AMotorbikeStaysUpUnderThePlayerAndShowsItsSeatedRider) {
    GameObject* rider = motorbike().findChild("Rider");
    ASSERT_NE(rider, nullptr);
    EXPECT_FALSE(rider->activeSelf());
    standAt({4.8f, 0, 0});
    pressDrive();
    ASSERT_TRUE(entry().isDriving());
    EXPECT_TRUE(rider->activeSelf()) << "the figure on the saddle";
    EXPECT_FALSE(isActive(gm().PlayerMesh.get()));
    EXPECT_FALSE(motorbike().getComponent<Motorbike>()->hasRider()) << "the player is never the bike's rider";

    throttle(1.0f);
    w().stepSeconds(1.5f);
    throttle(0.3f);
    Input::system().setScriptedAxis("Horizontal", 0.6f);
    w().stepSeconds(2.0f);
    EXPECT_GT(car(motorbike()).speed(), 5.0f);
    EXPECT_GT(motorbike().transform().up().y, 0.7f) << "upright, leaning at most into the turn";
    EXPECT_GT(motorbike().getComponent<Motorbike>()->lean(), 5.0f) << "into the right turn";
    Input::system().setScriptedAxis("Horizontal", 0.0f);
    throttle(0.0f);
    w().stepSeconds(1.5f); // out of the turn before braking, as a rider does
    EXPECT_GT(motorbike().transform().up().y, 0.97f);
    brakeToAStop();
    pressDrive();
    ASSERT_FALSE(entry().isDriving());
    EXPECT_FALSE(rider->activeSelf());
    EXPECT_TRUE(isActive(gm().PlayerMesh.get()));
}

TEST_F(DriveFixture, TheInteractKeyGetsInAndOutAsTheButtonDoes) {
    InputSystem& in = Input::system();
    auto tapE = [&] {
        in.keyDown(keys::E);
        w().step();
        in.keyUp(keys::E);
        w().step(2);
    };
    standAtTheHatchback();
    tapE();
    ASSERT_TRUE(entry().isDriving());
    EXPECT_EQ(in.context(), "InCar");
    w().stepSeconds(0.5f);
    EXPECT_TRUE(entry().isDriving()) << "the press that got in does not get out again";
    tapE();
    EXPECT_FALSE(entry().isDriving());
    EXPECT_EQ(in.context(), "OnFoot");
}
