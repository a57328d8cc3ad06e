// The vehicle templates as content: their parts, wheels that turn and steer, paint and the
// chase camera.
#include "tests/engine/vehicle/vehicle_fixture.h"

#include "engine/camera/virtual_camera.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_vehicle_body.h"
#include "engine/render/render_shape.h"
#include "engine/scene/instantiate.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/chase_camera.h"
#include "engine/vehicle/get_in_trigger.h"
#include "engine/vehicle/motorbike.h"
#include "engine/vehicle/vehicle_audio.h"
#include "engine/vehicle/vehicle_paint.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace vehicle_test;

// Checks the vehicle templates as assembled objects: the components they carry, the links between
// their parts and how those parts behave once the world runs. The first test looks over each
// template at rest, and the others drive, repaint or copy a hatchback. Parts are found by child
// name, so renaming one in a template breaks the tests that look it up. Wheel and camera poses are
// mostly compared in the car's own frame, which keeps the results independent of where the car has
// driven.
TEST(VehicleTemplates, EachIsATaggedVehicleWithItsBodyWheelsLightsDoorAndCamera) {
    for (const char* name : {"hatchback", "saloon", "taxi", "van", "motorbike"}) {
        SCOPED_TRACE(name);
        // Made before the spawn, so that errors logged while the template loads count too.
        LogCapture log;
        Yard y;
        GameObject* car = y.spawn(name);
        ASSERT_NE(car, nullptr);
        y.world.stepSeconds(0.5f);
        for (const LogLine& line : log.lines())
            EXPECT_NE(line.level, LogLevel::Error) << line.message;
        EXPECT_EQ(car->tag, "Vehicle");
        EXPECT_EQ(car->layer, 11);
        const CarController& c = controller(*car);
        EXPECT_EQ(c.status, VehicleStatus::Parked);
        const WheelVehicleBody* wheels = car->getComponent<WheelVehicleBody>();
        ASSERT_NE(wheels, nullptr);
        EXPECT_EQ(wheels->wheelCount(), std::string(name) == "motorbike" ? 2 : 4);
        EXPECT_EQ(c.wheelsOnGround(), wheels->wheelCount()) << "it stands on its wheels";
        EXPECT_GT(car->transform().up().y, 0.999f);
        for (const VehicleWheel& w : wheels->wheels) {
            // Stops the test before the next line follows an unset link.
            ASSERT_TRUE(w.visual);
            EXPECT_NE(w.visual->gameObject().getComponent<RenderShape>(), nullptr);
        }
        const VehicleAudio* audio = car->getComponent<VehicleAudio>();
        ASSERT_NE(audio, nullptr);
        EXPECT_TRUE(audio->engineClip.ptr && audio->tyreClip.ptr && audio->lightCrashClip.ptr &&
                    audio->heavyCrashClip.ptr);

        int shapes = 0, lit = 0;
        for (const RenderShape* s : car->getComponentsInChildren<RenderShape>()) {
            ++shapes;
            // A shape counts as lit when its three emission channels add up to more than 0.5:
            // (0.3, 0.2, 0.1) gives 0.6 and counts, a shape without glow does not.
            lit += s->emission.r + s->emission.g + s->emission.b > 0.5f ? 1 : 0;
        }
        EXPECT_GE(shapes, 12) << "body, cabin, glass, bumpers, lights and wheels";
        EXPECT_GE(lit, 2) << "head and tail lights";

        GameObject* volume = car->findChild(GetInTrigger::kVolumeName);
        ASSERT_NE(volume, nullptr);
        const GetInTrigger* door = volume->getComponent<GetInTrigger>();
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->vehicle.get(), &c);
        ASSERT_TRUE(door->driverSeat);
        EXPECT_TRUE(volume->getComponent<BoxCollider>()->isTrigger());
        EXPECT_EQ(volume->layer, 2) << "guns and cameras see through it";

        GameObject* camera = car->findChild("CarCamera");
        ASSERT_NE(camera, nullptr);
        EXPECT_FALSE(camera->activeSelf()) << "the game switches it on for the driver";
        ASSERT_NE(camera->getComponent<VirtualCamera>(), nullptr);
        ASSERT_NE(camera->getComponent<ChaseCamera>(), nullptr);
        EXPECT_EQ(camera->getComponent<ChaseCamera>()->target.get(), &car->transform());
        // Holds both ways: the motorbike must have the component and the four-wheeled templates
        // must not.
        EXPECT_EQ(car->getComponent<Motorbike>() != nullptr, std::string(name) == "motorbike");
    }
}

TEST(VehicleTemplates, TheWheelsRollWithTheRoadAndTheFrontOnesSteer) {
    Yard y;
    GameObject* car = y.spawn("hatchback");
    CarController& c = controller(*car);
    c.setStatus(VehicleStatus::PlayerDriving);
    y.world.stepSeconds(0.5f);
    Transform& front = car->findChild("WheelFL")->transform();
    Transform& rear = car->findChild("WheelRR")->transform();
    // Undoing the car's rotation leaves the wheel's turn relative to the car, so a change of
    // heading can't pass for rolling.
    const Quat rearBefore = glm::conjugate(car->transform().rotation()) * rear.rotation();
    c.setInputs(0.5f, 0, false);
    y.world.stepSeconds(1.3f);
    const Quat rearAfter = glm::conjugate(car->transform().rotation()) * rear.rotation();
    // Only the two orientations are compared, not the turns between them. A wheel stopped after a
    // whole number of turns would show about 0, so take care when changing the throttle or the 1.3
    // seconds.
    EXPECT_GT(angle(rearBefore, rearAfter), 10.0f) << "the rear wheel has rolled";
    c.setInputs(0.0f, -1, false);
    y.world.stepSeconds(1.0f);
    // Rolling spins the wheel about this axis and leaves the axis itself alone, so its direction
    // in the car's frame shows the steering by itself.
    const Vec3 rolling = car->transform().inverseTransformDirection(front.right());
    // An axle turned by an angle t about up points to (cos t, 0, -sin t), hence the minus. At -20
    // degrees it is (0.94, 0, 0.34), and atan2(-0.34, 0.94) gives -20 again.
    const float yaw = std::atan2(-rolling.z, rolling.x) * kRad2Deg; // the axle turned about up
    EXPECT_NEAR(yaw, c.steerAngle(), 1.5f);
    EXPECT_LT(c.steerAngle(), -10.0f);
    // The 0.12 m leaves room for the suspension to move the wheel off its mounting point.
    EXPECT_LT(glm::length(front.position() - car->transform().transformPoint({-0.74f, 0.3f, 1.27f})), 0.12f)
        << "where the wheel is";
}

TEST(VehiclePaint, PaintsTheBodyPanelsAndPicksFromItsPaletteWhenAsked) {
    Yard y;
    GameObject* car = y.spawn("hatchback");
    VehiclePaint& paint = *car->getComponent<VehiclePaint>();
    RenderShape& body = *car->findChild("Body")->getComponent<RenderShape>();
    RenderShape& cabin = *car->findChild("Cabin")->getComponent<RenderShape>();
    // Kept by value, so it still holds the old colour after the repaint.
    const Color glass = car->findChild("SideGlass")->getComponent<RenderShape>()->color;
    EXPECT_EQ(body.color, paint.color);
    paint.setColor(Color(0.1f, 0.6f, 0.2f));
    EXPECT_EQ(body.color, Color(0.1f, 0.6f, 0.2f));
    EXPECT_EQ(cabin.color, Color(0.1f, 0.6f, 0.2f));
    EXPECT_EQ(car->findChild("SideGlass")->getComponent<RenderShape>()->color, glass) << "glass is not paint";

    // Traffic copies: each takes a colour from the palette as it wakes.
    ASSERT_GE(paint.palette.size(), 4u);
    // Set on the original so that the copies made from it carry the flag when they wake.
    paint.randomColor = true;
    std::vector<Color> seen;
    for (int i = 0; i < 12; ++i) {
        // i + 1 keeps the copies off the original at the origin: they stand at x = 10 to 120.
        GameObject* copy = instantiate(*car, {10.0f * float(i + 1), 0, 0}, kIdentity);
        const Color got = copy->findChild("Body")->getComponent<RenderShape>()->color;
        EXPECT_NE(std::find(paint.palette.begin(), paint.palette.end(), got), paint.palette.end());
        // Body and cabin have to match, so the colour is picked once for a car and not once for a
        // panel.
        EXPECT_EQ(copy->findChild("Cabin")->getComponent<RenderShape>()->color, got);
        if (std::find(seen.begin(), seen.end(), got) == seen.end())
            seen.push_back(got);
    }
    // Repeats are expected, so not every colour is asked for. With an even pick of 12 from four
    // colours, the chance of seeing fewer than three is about 0.15%.
    EXPECT_GE(seen.size(), 3u) << "traffic varies";
}

TEST(ChaseCamera, SitsBehindAndAboveLagsIntoTurnsLooksAheadAndComesInFrontOfAWall) {
    Yard y;
    GameObject* car = y.spawn("hatchback");
    CarController& c = controller(*car);
    c.setStatus(VehicleStatus::PlayerDriving);
    GameObject& rig = *car->findChild("CarCamera");
    // The template leaves the camera object switched off, so it has to be turned on before there
    // is a following camera to measure.
    rig.setActive(true);
    ChaseCamera& chase = *rig.getComponent<ChaseCamera>();
    y.world.stepSeconds(0.5f);
    // The camera's place as seen from the car: negative z is behind it, positive x to its right.
    const auto local = [&] { return car->transform().inverseTransformPoint(rig.transform().position()); };
    EXPECT_NEAR(local().z, -chase.distance, 0.2f);
    EXPECT_NEAR(local().y, chase.height, 0.2f);
    EXPECT_NEAR(local().x, 0.0f, 0.05f);

    c.setInputs(1, 0, false);
    y.world.stepSeconds(4.0f);
    EXPECT_LT(local().z, -chase.distance) << "a little lag at speed";
    EXPECT_GT(local().z, -chase.distance - 3.0f);
    const Vec3 look = rig.transform().forward();
    const Vec3 toCar = glm::normalize(car->transform().position() - rig.transform().position());
    // A dot product above 0.9 keeps the view within about 26 degrees of the car's heading.
    EXPECT_GT(glm::dot(look, car->transform().forward()), 0.9f);
    EXPECT_GT(look.y, toCar.y) << "it looks past the car, up the road";

    c.setInputs(0.5f, 1, false);
    // Kept short to catch the camera while it still lags; the three seconds further down give it
    // time to settle.
    y.world.stepSeconds(0.4f);
    EXPECT_GT(local().x, 0.3f) << "turning right, the car swings away from the lagging camera";
    c.setInputs(0.5f, 0, false);
    y.world.stepSeconds(3.0f);
    EXPECT_NEAR(local().x, 0.0f, 0.5f) << "and settles behind it";

    // Backed up to a wall: the camera comes in front of the wall.
    Yard w;
    w.box("Wall", {0, 2, -3.5f}, {20, 4, 0.5f});
    GameObject* parked = w.spawn("hatchback");
    GameObject& cam = *parked->findChild("CarCamera");
    cam.setActive(true);
    w.world.stepSeconds(0.5f);
    // The wall's near face is at -3.5 + 0.25 = -3.25. The upper limit of 0 keeps the camera behind
    // the middle of the car.
    EXPECT_GT(cam.transform().position().z, -3.25f);
    EXPECT_LT(cam.transform().position().z, 0.0f);
}
