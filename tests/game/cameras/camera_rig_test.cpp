/*
 * Checks how the camera rig follows and turns its pivot, how a focus shot takes control from the
 * player and gives it back, and how scripted lookAt steps steer the rig. The angle limits are
 * tested as a plain function; the other tests build a player in a FrameworkTest world and advance
 * it step by step. Rigs are filled in while their object is inactive, because they initialise
 * themselves from those fields once started. The lookAt tests feed JSON steps to the ScriptRunner,
 * step the world until it finishes or fails, and then measure where the pivot or the camera
 * points.
 */
#include "tests/support/framework_fixture.h"

#include "engine/camera/camera.h"
#include "engine/camera/virtual_camera.h"
#include "engine/input/input.h"
#include "engine/scene/script_runner.h"
#include "game/cameras/camera_focus.h"
#include "game/cameras/camera_manager.h"

using namespace engine;
using namespace game;
using game::testing::FrameworkTest;

// Angles run from 0 to 360, so minus twenty is written 340. The cases show the split near the half
// turn: 179 counts as looking down and is held at 40, while 181 counts as looking up and is held
// at 340. Heading passes through and roll comes back as 0.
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
    // Keeps the rig from starting before FollowTarget is set below.
    rigObj.setActive(false);
    auto& rig = rigObj.addComponent<CameraManager>();
    rig.InitFromGameManager = false; // initialises itself when it starts
    auto& pivot = world.create("Pivot", &player->gameObject());
    pivot.transform().setLocalPosition({0, 1.6f, 0});
    rig.FollowTarget = &pivot.transform();
    rigObj.setActive(true);
    world.step();
    EXPECT_EQ(pivot.transform().parent(), nullptr) << "the pivot is detached at init";
    // The pivot is no longer a child of the player, so reaching (5, 1.6, 5) shows that the rig
    // itself carries it along at its 1.6 m height.
    player->transform().setPosition({5, 0, 5});
    auto& in = world->subsystem<InputSystem>();
    in.setScriptedAxis("Mouse Y", -10.0f); // looking down
    // Two seconds are enough to run into the limit, so the check is for the exact stop and not for
    // a turning speed.
    world.stepSeconds(2.0f);
    EXPECT_NEAR(glm::length(pivot.transform().position() - Vec3(5, 1.6f, 5)), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pivot.transform().localEulerAngles().x, 40.0f);
    in.setScriptedAxis("Mouse Y", 10.0f);
    world.stepSeconds(2.0f);
    EXPECT_FLOAT_EQ(pivot.transform().localEulerAngles().x, 340.0f);

    // Without control the pivot stays where it is.
    input->CanControl = false;
    // The player moves away from (5, 0, 5), so a rig that still followed would pull the pivot
    // towards the origin.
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
    // The first step switches the camera on, raises its priority and takes control; the start
    // event is only required after the second.
    world.step();
    EXPECT_TRUE(cam.activeSelf());
    EXPECT_EQ(vcam.priority, 11);
    EXPECT_FALSE(input->CanControl);
    EXPECT_TRUE(ui->isFocus);
    world.step();
    EXPECT_EQ(started, 1);
    // The hold has run out here, but the camera goes off 0.1 s later, so the next 0.15 s take it
    // past that point. The end event and the return of control are checked one step after that.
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
    // At 60 steps a second, 400 steps are about 6.7 s, which outlasts the 5 s hold and the 0.1 s
    // after it. Control is thus checked through the whole shot.
    for (int i = 0; i < 400; ++i) {
        world.step();
        ASSERT_TRUE(input->CanControl) << "with OffControls false the player keeps control";
    }
}

namespace {

// Starts every test with a running rig whose pivot began at the player's head height, and adds
// helpers to run script text and read the pivot's angles.
class LookAt : public FrameworkTest {
protected:
    CameraManager* rig = nullptr;
    Transform* pivot = nullptr;

    void SetUp() override {
        buildController();
        auto& rigObj = world.create("CameraRig");
        rigObj.setActive(false);
        rig = &rigObj.addComponent<CameraManager>();
        rig->InitFromGameManager = false;
        auto& p = world.create("Pivot", &player->gameObject());
        p.transform().setLocalPosition({0, 1.6f, 0});
        rig->FollowTarget = &p.transform();
        pivot = &p.transform();
        rigObj.setActive(true);
        world.step();
    }

    ScriptRunner& runner() { return world->subsystem<ScriptRunner>(); }
    // True only when the script completes within the given time. Text that does not load also
    // fails the test, while a step that fails at run time just returns false, so a test can expect
    // it. Give more seconds than the step's own timeout, or the loop may stop before the runner
    // reports its failure.
    bool run(const std::string& text, float seconds) {
        std::string error;
        if (!runner().loadText(text, ".", error)) {
            ADD_FAILURE() << error;
            return false;
        }
        for (int i = 0; i < static_cast<int>(seconds * 60) && !runner().complete() && !runner().failed(); ++i)
            world.step();
        return runner().complete() && !runner().failed();
    }
    // Zero is along +z and 90 along +x; a direction of (-1, -1) in x and z gives -135.
    float heading() const { return std::atan2(pivot->forward().x, pivot->forward().z) * kRad2Deg; }
    float pitch() const {
        // Makes the angle signed so it can be compared with the expected pitch: 340 becomes -20,
        // and 40 stays 40.
        const float x = pivot->localEulerAngles().x;
        return x > 180.0f ? x - 360.0f : x;
    }
};

} // namespace

TEST_F(LookAt, TurnsTheRigWithTheLookAxesUntilItFacesTheTargetWithinADegree) {
    // Expected angles follow from a pivot at (0, 1.6, 0). The second target is 5 m down over 10 m
    // across, and atan(0.5) is 26.57 degrees. The third is 38.4 m up over 5 m, about 83 degrees,
    // far beyond the limit, so the step has to complete at -20.
    struct Case {
        Vec3 target;
        float heading, pitch; // what the rig ends at
    };
    // Behind and to the left, level; to the right and below; far above (the pitch stops at -20).
    for (const Case& c : {Case{{-10, 1.6f, -10}, -135.0f, 0.0f}, Case{{10, -3.4f, 0}, 90.0f, 26.57f},
                          Case{{0, 40, 5}, 0.0f, -20.0f}}) {
        const std::string point = "[" + std::to_string(c.target.x) + ", " + std::to_string(c.target.y) +
                                  ", " + std::to_string(c.target.z) + "]";
        EXPECT_TRUE(run("[{\"lookAt\": " + point + ", \"timeout\": 4}]", 5.0f)) << runner().failure();
        EXPECT_NEAR(heading(), c.heading, 1.0f) << point;
        EXPECT_NEAR(pitch(), c.pitch, 1.0f) << point;
        EXPECT_EQ(Input::getAxisRaw("Mouse X"), 0.0f) << "the look axes are let go";
        // An axis left set would keep turning the rig, so the angles are measured again after half
        // a second.
        world.stepSeconds(0.5f);
        EXPECT_NEAR(heading(), c.heading, 1.0f) << "and the rig stays as it was left: " << point;
    }
}

TEST_F(LookAt, FailsAtTheTimeoutNamingTheAnglesLeftAndRefusesMalformedSteps) {
    input->CanControl = false; // the rig does not turn without control
    // The target is straight behind the pivot and the rig cannot turn, so the whole 180 degrees
    // are still left when the 0.5 s run out.
    EXPECT_FALSE(run(R"([{"lookAt": [0, 1.6, -10], "timeout": 0.5}])", 2.0f));
    const std::string& f = runner().failure();
    EXPECT_NE(f.find("lookAt [0, 1.6, -10]: did not face it within 0.5 s: the camera rig looks "),
              std::string::npos)
        << f;
    EXPECT_NE(f.find("180.00 degrees of heading"), std::string::npos) << f;
    EXPECT_NE(f.find("; the player could not be controlled"), std::string::npos) << f;
    input->CanControl = true;
    // This text loads, since a load error would fail the test inside run; the missing object is
    // reported when the step runs.
    EXPECT_FALSE(run(R"([{"lookAt": "@Nowhere"}])", 1.0f));
    EXPECT_NE(runner().failure().find("lookAt @Nowhere: no object at @Nowhere"), std::string::npos);

    std::string error;
    // These are refused at load time, before any step runs: a bare number as target, a negative
    // timeout and the key "within".
    for (const char* bad : {R"([{"lookAt": 5}])", R"([{"lookAt": [0, 1, 2], "timeout": -1}])",
                            R"([{"lookAt": [0, 1, 2], "within": 1}])"})
        EXPECT_FALSE(runner().loadText(bad, ".", error)) << bad;
}

// Over the shoulder (a metre right of the pivot, looking at a point ten metres along it) the
// pivot facing a far target leaves the view beside it; "crosshair" turns the view itself on.
TEST_F(LookAt, WithCrosshairItTurnsTheViewOverTheShoulderOntoTheTarget) {
    // As a child of the pivot the camera turns with it and keeps its shoulder offset.
    auto& camObj = world.create("ShoulderCamera", &pivot->gameObject());
    camObj.transform().setLocalPosition({1.0f, 0.3f, -2.3f});
    // From (1, 0.3, -2.3) this direction leads to (0, 0, 10) in the pivot's space, the point where
    // the view crosses the pivot's axis.
    camObj.transform().setLocalRotation(lookRotation(glm::normalize(Vec3(-1.0f, -0.3f, 12.3f)), vec3::up));
    rig->camera = &camObj.addComponent<Camera>();
    const Vec3 target{-20.0f, 1.6f, 35.0f};
    auto viewError = [&] {
        const Transform& v = camObj.transform();
        const Vec3 to = glm::normalize(target - v.position());
        // Rounding can push the dot product of two unit vectors just over 1, where acos gives NaN,
        // hence the clamp.
        return std::acos(std::clamp(glm::dot(to, v.forward()), -1.0f, 1.0f)) * kRad2Deg;
    };

    // The plain step runs first for comparison. The target is about 40 m away, some 30 m past the
    // crossing point, where the view has drifted roughly 2.5 m off the pivot's axis. That is over
    // 3 degrees, more than the tolerance of the step can hide.
    ASSERT_TRUE(run(R"([{"lookAt": [-20, 1.6, 35], "timeout": 4}])", 5.0f)) << runner().failure();
    EXPECT_GT(viewError(), 2.0f) << "the pivot faces it; the view over the shoulder does not";

    ASSERT_TRUE(run(R"([{"lookAt": [-20, 1.6, 35], "crosshair": true, "timeout": 4}])", 5.0f))
        << runner().failure();
    EXPECT_LT(viewError(), 1.5f);
    EXPECT_EQ(Input::getAxisRaw("Mouse X"), 0.0f) << "the look axes are let go";

    // The flag takes a boolean, so the number 1 is refused when the text is loaded.
    std::string error;
    EXPECT_FALSE(runner().loadText(R"([{"lookAt": [0, 1, 2], "crosshair": 1}])", ".", error));
}
