#include "tests/support/framework_fixture.h"

#include "engine/input/input.h"
#include "game/cameras/camera_focus.h"
#include "game/cameras/camera_manager.h"
#include "engine/camera/virtual_camera.h"

using namespace engine;
using namespace game;
using game::testing::FrameworkTest;

TEST(CameraRig, PitchIsHeldBetweenMinusTwentyAndFortyDegrees) {
    const std::pair<float, float> cases[] = {{0, 0},     {39, 39},   {40, 40},   {40.5f, 40}, {179, 40},
                                             {181, 340}, {339, 340}, {340, 340}, {350, 350}};
    for (const auto& [pitch, expected] : cases) {
        const Vec3 e = CameraManager::clampPivotAngles({pitch, 30, 12});
        EXPECT_FLOAT_EQ(e.x, expected) << pitch;
        EXPECT_FLOAT_EQ(e.y, 30.0f);
        EXPECT_FLOAT_EQ(e.z, 0.0f);
    }
}

TEST_F(FrameworkTest, TheRigFollowsThePlayerAndStopsAtExactlyFortyDegreesLookingDown) {
    buildController();
    auto& rigObj = world.create("CameraRig");
    rigObj.setActive(false);
    auto& rig = rigObj.addComponent<CameraManager>();
    rig.InitFromGameManager = false; // initialises itself when it starts
    auto& pivot = world.create("Pivot", &player->gameObject());
    pivot.transform().setLocalPosition({0, 1.6f, 0});
    rig.FollowTarget = &pivot.transform();
    rigObj.setActive(true);
    world.step();
    EXPECT_EQ(pivot.transform().parent(), nullptr) << "the pivot is detached at init";
    player->transform().setPosition({5, 0, 5});
    auto& in = world->subsystem<InputSystem>();
    in.setScriptedAxis("Mouse Y", -10.0f); // looking down
    world.stepSeconds(2.0f);
    EXPECT_NEAR(glm::length(pivot.transform().position() - Vec3(5, 1.6f, 5)), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pivot.transform().localEulerAngles().x, 40.0f);
    in.setScriptedAxis("Mouse Y", 10.0f);
    world.stepSeconds(2.0f);
    EXPECT_FLOAT_EQ(pivot.transform().localEulerAngles().x, 340.0f);

    // Without control the pivot stays where it is.
    input->CanControl = false;
    player->transform().setPosition({0, 0, 0});
    world.stepSeconds(0.2f);
    EXPECT_NEAR(glm::length(pivot.transform().position() - Vec3(5, 1.6f, 5)), 0.0f, 1e-4f);
    EXPECT_EQ(rig.x, 0.0f);
}

TEST_F(FrameworkTest, AFocusShotWithDefaultsHandsControlBackAfterFiveSeconds) {
    auto& cam = world.create("FocusCam");
    auto& vcam = cam.addComponent<VirtualCamera>();
    auto& shotObj = world.create("Shot");
    auto& shot = shotObj.addComponent<CameraFocus>();
    shot.VirtualCameraFocus = &vcam;
    buildController();
    EXPECT_FALSE(cam.activeSelf()) << "the focus camera is switched off when the shot starts up";
    int started = 0, ended = 0;
    shot.On_VirtualCameraFocus_Start.addListener([&] { ++started; });
    shot.On_VirtualCameraFocus_End.addListener([&] { ++ended; });
    shot.Focus();
    world.step();
    EXPECT_TRUE(cam.activeSelf());
    EXPECT_EQ(vcam.priority, 11);
    EXPECT_FALSE(input->CanControl);
    EXPECT_TRUE(ui->isFocus);
    world.step();
    EXPECT_EQ(started, 1);
    world.stepSeconds(5.0f);
    EXPECT_TRUE(cam.activeSelf()) << "lowered 0.1 s after the hold";
    world.stepSeconds(0.15f);
    EXPECT_FALSE(cam.activeSelf());
    EXPECT_EQ(vcam.priority, 0);
    world.step();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(input->CanControl);
    EXPECT_FALSE(ui->isFocus);

    shot.OffControls = false;
    shot.Focus();
    for (int i = 0; i < 400; ++i) {
        world.step();
        ASSERT_TRUE(input->CanControl) << "with OffControls false the player keeps control";
    }
}
