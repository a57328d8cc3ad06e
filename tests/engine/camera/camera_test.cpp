/*
 * Checks the camera system from the lens to the blended view. Virtual cameras compete by priority,
 * the brain on the main camera picks one and blends towards it, and the result is written to the
 * main camera's transform and field of view, which most brain tests read back as a single x
 * position. Because the view changes only when the brain updates, tests alter a priority or
 * position first and then step the world. Frames are 1/60 second, so a two-second blend takes 120
 * steps after the one that starts it. Impulses, target groups, projection and post-processing
 * volumes are checked against values worked out by hand.
 */
#include "engine/camera/camera.h"
#include "engine/camera/camera_brain.h"
#include "engine/camera/camera_system.h"
#include "engine/camera/impulse_source.h"
#include "engine/camera/post_process_volume.h"
#include "engine/camera/target_group.h"
#include "engine/camera/virtual_camera.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// A main camera with a brain and two placed virtual cameras, A at the origin and B at x = 10.
struct TwoCameras {
    // The references below are initialised in declaration order from world, so world must come
    // first and each object before its components.
    TestWorld world;
    GameObject& main = world.create("Main Camera");
    Camera& camera = main.addComponent<Camera>();
    CameraBrain& brain = main.addComponent<CameraBrain>();
    GameObject& aObj = world.create("A");
    VirtualCamera& a = aObj.addComponent<VirtualCamera>();
    GameObject& bObj = world.create("B");
    VirtualCamera& b = bObj.addComponent<VirtualCamera>();

    TwoCameras() {
        main.tag = "MainCamera";
        // With this method the view follows on ordinary frames, so a plain world.step() is enough
        // to move it.
        brain.updateMethod = CameraUpdateMethod::LateFrame;
        a.priority = 10;
        a.fieldOfView = 40.0f;
        b.priority = 5;
        b.fieldOfView = 60.0f;
        bObj.transform().setPosition({10.0f, 0.0f, 0.0f});
        // This step makes A the live camera before a test begins, so a later switch to B blends
        // from a settled view at x = 0.
        world.step();
    }
    float x() const { return main.transform().position().x; }
};

} // namespace

TEST(CameraBrain, AnEaseInOutBlendOverTwoSecondsIsHalfwayAtItsMidpoint) {
    TwoCameras f;
    ASSERT_EQ(f.brain.activeVirtualCamera(), &f.a);
    EXPECT_FLOAT_EQ(f.x(), 0.0f);

    f.b.priority = 20;
    f.world.step(); // the blend starts from A's view
    EXPECT_EQ(f.brain.activeVirtualCamera(), &f.b);
    EXPECT_TRUE(f.brain.isBlending());
    EXPECT_NEAR(f.x(), 0.0f, 1e-4f);

    // Thirty of 120 steps give t = 0.25, and 3 * t^2 - 2 * t^3 = 0.1875 - 0.03125 = 0.15625 of the
    // ten units.
    f.world.step(30); // a quarter of the way: ease-in-out is slow at the start
    EXPECT_NEAR(f.brain.blendProgress(), 0.25f, 1e-4f);
    EXPECT_NEAR(f.x(), 10.0f * 0.15625f, 1e-3f);

    f.world.step(30);
    EXPECT_NEAR(f.brain.blendProgress(), 0.5f, 1e-4f);
    EXPECT_NEAR(f.brain.blendWeight(), 0.5f, 1e-4f);
    EXPECT_NEAR(f.x(), 5.0f, 1e-3f);
    // The lens blends along with the position: halfway between 40 and 60 degrees is 50.
    EXPECT_NEAR(f.camera.fieldOfView, 50.0f, 1e-3f);

    // Together with the 60 steps before, this is one step more than the 120 the blend needs, so
    // rounding in the summed frame times cannot leave it unfinished.
    f.world.step(61);
    EXPECT_FALSE(f.brain.isBlending());
    EXPECT_FLOAT_EQ(f.x(), 10.0f);
    EXPECT_FLOAT_EQ(f.camera.fieldOfView, 60.0f);
}

TEST(CameraBrain, BlendStylesStartAtZeroEndAtOneAndShapeTheWayBetween) {
    struct Case {
        CameraBlendStyle style;
        float atQuarter;
    };
    // Values at t = 0.25. The hard styles are easy to check: 0.25 squared is 0.0625 for HardIn,
    // and 1 - 0.75 squared is 0.4375 for HardOut.
    const Case cases[] = {
        {CameraBlendStyle::Linear, 0.25f},     {CameraBlendStyle::EaseInOut, 0.15625f},
        {CameraBlendStyle::EaseIn, 0.109375f}, {CameraBlendStyle::EaseOut, 0.296875f},
        {CameraBlendStyle::HardIn, 0.0625f},   {CameraBlendStyle::HardOut, 0.4375f},
    };
    for (const Case& c : cases) {
        CameraBlendDefinition d{c.style, 1.0f, {}};
        SCOPED_TRACE(static_cast<int>(c.style));
        EXPECT_FLOAT_EQ(d.weightAt(0.0f), 0.0f);
        EXPECT_NEAR(d.weightAt(0.25f), c.atQuarter, 1e-6f);
        EXPECT_FLOAT_EQ(d.weightAt(1.0f), 1.0f);
        EXPECT_LE(d.weightAt(0.5f), d.weightAt(0.75f));
    }
    // A cut has full weight from the first moment, whatever duration it carries; a blend of
    // another style with zero duration counts as a cut as well.
    CameraBlendDefinition cut{CameraBlendStyle::Cut, 2.0f, {}};
    EXPECT_TRUE(cut.isCut());
    EXPECT_FLOAT_EQ(cut.weightAt(0.0f), 1.0f);
    EXPECT_TRUE((CameraBlendDefinition{CameraBlendStyle::Linear, 0.0f, {}}.isCut()));

    // A custom curve is followed key to key, in key order whatever the authored order.
    CameraBlendDefinition custom{CameraBlendStyle::Custom, 1.0f, {{1.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.8f}}};
    // Sorted, the keys are (0, 0), (0.5, 0.8) and (1, 1). At 0.25 the weight is halfway to 0.8,
    // and at 0.75 it is halfway from 0.8 to 1.
    EXPECT_NEAR(custom.weightAt(0.25f), 0.4f, 1e-6f);
    EXPECT_NEAR(custom.weightAt(0.75f), 0.9f, 1e-6f);
}

TEST(CameraBrain, TheHighestPriorityWinsAndTheLastSwitchedOnBreaksTies) {
    TwoCameras f;
    // Cutting makes the position jump to the winner in one step, so x shows the choice without any
    // blending.
    f.brain.defaultBlend = {CameraBlendStyle::Cut, 0.0f, {}};
    EXPECT_EQ(f.brain.activeVirtualCamera(), &f.a);

    f.b.priority = 11;
    f.world.step();
    EXPECT_EQ(f.brain.activeVirtualCamera(), &f.b);
    EXPECT_FLOAT_EQ(f.x(), 10.0f);

    GameObject& cObj = f.world.create("C");
    cObj.transform().setPosition({-4.0f, 0.0f, 0.0f});
    VirtualCamera& c = cObj.addComponent<VirtualCamera>();
    // C now ties with B at 11 and wins because it was switched on later.
    c.priority = 11;
    f.world.step();
    EXPECT_EQ(f.brain.activeVirtualCamera(), &c);

    // Switching off the whole object, or just the component as done with B below, takes a camera
    // out of the contest, and the next best takes over at the next step.
    cObj.setActive(false);
    f.world.step();
    EXPECT_EQ(f.brain.activeVirtualCamera(), &f.b);

    f.b.setEnabled(false);
    f.world.step();
    EXPECT_EQ(f.brain.activeVirtualCamera(), &f.a);
    EXPECT_FLOAT_EQ(f.x(), 0.0f);
}

TEST(CameraBrain, AnInterruptedBlendGoesOnFromWhereTheViewWas) {
    TwoCameras f;
    f.brain.defaultBlend = {CameraBlendStyle::Linear, 2.0f, {}};
    f.b.priority = 20;
    // The first step starts the blend at zero and the other 60 cover half of its 120 steps, so the
    // view stands at x = 5.
    f.world.step(61); // halfway to B
    const float mid = f.x();
    ASSERT_NEAR(mid, 5.0f, 1e-3f);

    // The new blend has to start from the mixed view at x = 5. Starting from B's own position
    // would make the picture jump to 10.
    f.b.priority = 0; // back to A, which is the live camera of a new blend
    f.world.step();
    EXPECT_EQ(f.brain.activeVirtualCamera(), &f.a);
    EXPECT_NEAR(f.x(), mid, 1e-3f);
    // Half of the new two-second blend leads halfway from 5 back to A at 0, so x is 2.5.
    f.world.step(60);
    EXPECT_NEAR(f.x(), mid * 0.5f, 1e-3f);
}

TEST(CameraBrain, UpdateMethodsDecideWhenTheViewFollows) {
    TwoCameras f;
    f.brain.defaultBlend = {CameraBlendStyle::Cut, 0.0f, {}};

    f.brain.updateMethod = CameraUpdateMethod::PhysicsStep;
    // A zero time scale lets frames pass without a fixed step, which shows that in this mode an
    // ordinary frame does not move the view.
    f.world->time().timeScale = 0.0f; // no fixed steps run
    f.aObj.transform().setPosition({3.0f, 0.0f, 0.0f});
    f.world.step();
    EXPECT_FLOAT_EQ(f.x(), 0.0f);
    f.world->time().timeScale = 1.0f;
    f.world.stepFixed(1);
    EXPECT_FLOAT_EQ(f.x(), 3.0f);

    f.brain.updateMethod = CameraUpdateMethod::Manual;
    f.aObj.transform().setPosition({6.0f, 0.0f, 0.0f});
    // Frames go by without effect in manual mode; the view catches up only at the explicit
    // manualUpdate() call.
    f.world.step(3);
    EXPECT_FLOAT_EQ(f.x(), 3.0f);
    f.brain.manualUpdate();
    EXPECT_FLOAT_EQ(f.x(), 6.0f);
}

TEST(VirtualCamera, FollowsAtTheOffsetInTheTargetsHeadingAndLooksAtItsTarget) {
    TestWorld w;
    GameObject& target = w.create("Player");
    target.transform().setPosition({1.0f, 0.0f, 1.0f});
    target.transform().setRotation(euler(0.0f, 90.0f, 0.0f)); // facing +X
    VirtualCamera& cam = w.create("Cam").addComponent<VirtualCamera>();
    cam.follow = &target.transform();
    cam.lookAt = &target.transform();
    // Facing +X, five units behind the target means five less in x: (1 - 5, 0 + 2, 1) = (-4, 2,
    // 1).
    cam.followOffset = {0.0f, 2.0f, -5.0f};

    // computeState() is called directly, so no brain, main camera or world step is involved.
    CameraState s = cam.computeState();
    EXPECT_NEAR(s.position.x, -4.0f, 1e-4f);
    EXPECT_NEAR(s.position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(s.position.z, 1.0f, 1e-4f);
    const Vec3 forward = s.rotation * vec3::forward;
    // A dot product of 1 between two unit vectors means that they point the same way, so the
    // camera looks straight at the target.
    const Vec3 toTarget = glm::normalize(target.transform().position() - s.position);
    EXPECT_NEAR(glm::dot(forward, toTarget), 1.0f, 1e-5f);

    // In world space the offset ignores the target's turn, so the five units come off z instead: x
    // stays 1 and z becomes 1 - 5 = -4.
    cam.bindingMode = CameraBindingMode::WorldSpace;
    s = cam.computeState();
    EXPECT_NEAR(s.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.position.z, -4.0f, 1e-4f);
}

TEST(CameraBrain, AnOverrideTakesTheViewByItsWeightUntilCleared) {
    TwoCameras f;
    f.brain.defaultBlend = {CameraBlendStyle::Cut, 0.0f, {}};
    // B takes a quarter of the view and A keeps the rest: 0.75 * 0 + 0.25 * 10 = 2.5. B counts as
    // live meanwhile although its priority is the lower one.
    f.brain.setOverride(&f.b, nullptr, 0.25f);
    f.world.step();
    EXPECT_NEAR(f.x(), 2.5f, 1e-4f);
    EXPECT_TRUE(f.brain.isLive(f.b));
    f.brain.clearOverride();
    f.world.step();
    EXPECT_FLOAT_EQ(f.x(), 0.0f);
    EXPECT_FALSE(f.brain.isLive(f.b));
}

TEST(ImpulseSource, AShakeDecaysAndLeavesTheCameraAtRest) {
    TwoCameras f;
    ImpulseSource& shaker = f.world.create("Shaker").addComponent<ImpulseSource>();
    shaker.generateImpulseWithForce(2.0f);
    auto& system = f.world->subsystem<CameraSystem>();
    EXPECT_EQ(system.activeImpulseCount(), 1u);

    float early = 0.0f;
    float late = 0.0f;
    // The three phases together give the length of the shake, which the late window below is
    // measured from.
    const float total = shaker.attackTime + shaker.sustainTime + shaker.decayTime;
    for (int i = 0; i < 60; ++i) {
        f.world.step();
        // The live camera A sits at the origin, so the main camera's distance from the origin is
        // purely the shake's offset.
        const float offset = glm::length(f.main.transform().position());
        const float t = static_cast<float>(i + 1) / 60.0f;
        // The offset may never exceed the force of 2 given to the impulse; the small margin is for
        // rounding.
        EXPECT_LE(offset, 2.0f + 1e-4f);
        if (t <= shaker.sustainTime)
            early = std::max(early, offset);
        // The late window opens 0.2 seconds before the shake ends and runs on to the last step, so
        // it takes in the tail of the decay.
        if (t >= total - 0.2f)
            late = std::max(late, offset);
    }
    EXPECT_GT(early, 1.0f);
    EXPECT_LT(late, early * 0.1f);
    EXPECT_EQ(system.activeImpulseCount(), 0u);
    f.world.step();
    // The comparison is exact: the shake must be added to a fresh view every frame, since any
    // leftover offset would make the camera drift.
    EXPECT_EQ(f.main.transform().position(), Vec3(0.0f));

    CameraImpulse impulse;
    impulse.sustainTime = 0.2f;
    impulse.decayTime = 0.7f;
    float previous = impulse.envelopeAt(0.2);
    // From the end of the sustain onwards the envelope may only fall or stay level.
    for (double t = 0.25; t <= 1.0; t += 0.05) {
        EXPECT_LE(impulse.envelopeAt(t), previous);
        previous = impulse.envelopeAt(t);
    }
    // The sustain and decay set above add up to 0.9 seconds, so 0.95 lies past their end.
    EXPECT_EQ(impulse.envelopeAt(0.95), 0.0f);
}

TEST(Camera, WorldToScreenPutsKnownPointsWhereTheLensSees) {
    TestWorld w;
    Camera& cam = w.create("Camera").addComponent<Camera>();
    cam.fieldOfView = 60.0f;
    // The expected pixels below are worked out for 1280 by 720, so a different size has to stop
    // the test here.
    ASSERT_EQ(cam.pixelWidth(), 1280);
    ASSERT_EQ(cam.pixelHeight(), 720);
    // Half the height seen at a distance of 10 with a vertical angle of 60 degrees: 10 * tan(30)
    // is about 5.77.
    const float top = 10.0f * std::tan(30.0f * kDeg2Rad);
    struct Case {
        Vec3 world;
        Vec3 screen;
    };
    // Screen coordinates start at the bottom left with y upwards, and z is the distance in front
    // of the camera. The half width is top * 16 / 9, so the third point lands in the corner at (0,
    // 0); the last point is half of that to the right, 640 + 320 = 960.
    const Case cases[] = {
        {{0.0f, 0.0f, 10.0f}, {640.0f, 360.0f, 10.0f}},
        {{0.0f, top, 10.0f}, {640.0f, 720.0f, 10.0f}},
        {{-top * 16.0f / 9.0f, -top, 10.0f}, {0.0f, 0.0f, 10.0f}},
        {{top * 8.0f / 9.0f, 0.0f, 10.0f}, {960.0f, 360.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        const Vec3 s = cam.worldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-2f);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
        // Feeding the screen point back, with its distance in z, has to give the original world
        // point.
        const Vec3 back = cam.screenToWorldPoint(s);
        EXPECT_NEAR(glm::distance(back, c.world), 0.0f, 1e-3f);
    }
    // A point behind the camera gets a negative z, which is how callers can tell that it is out of
    // sight even when x and y look valid.
    EXPECT_LT(cam.worldToScreenPoint({0.0f, 0.0f, -5.0f}).z, 0.0f);

    // Moving and turning the camera moves the point with it; the matrices agree.
    cam.transform().setPosition({5.0f, 1.0f, 0.0f});
    cam.transform().setRotation(euler(0.0f, 90.0f, 0.0f));
    // The camera now faces +X from x = 5, so this point is ten units straight ahead and falls on
    // the screen centre.
    const Vec3 ahead{15.0f, 1.0f, 0.0f};
    const Vec3 s = cam.worldToScreenPoint(ahead);
    EXPECT_NEAR(s.x, 640.0f, 1e-2f);
    EXPECT_NEAR(s.y, 360.0f, 1e-2f);
    EXPECT_NEAR(s.z, 10.0f, 1e-4f);
    const Vec4 clip =
        cam.projectionMatrix() * cam.worldToCameraMatrix() * Vec4(ahead.x, ahead.y + top, ahead.z, 1.0f);
    // After the division by w the visible height runs from -1 to 1, so a point raised by top must
    // land on 1.
    EXPECT_NEAR(clip.y / clip.w, 1.0f, 1e-4f);
    const CameraRay ray = cam.screenPointToRay({640.0f, 360.0f});
    EXPECT_NEAR(ray.direction.x, 1.0f, 1e-5f);
}

TEST(Camera, TheMainCameraIsTheEnabledOneTaggedMainCamera) {
    TestWorld w;
    GameObject& other = w.create("Other");
    other.addComponent<Camera>();
    // An enabled camera without the tag does not count, so there is no main camera yet, not a
    // fallback to the first one.
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject& main = w.create("Main");
    main.tag = "MainCamera";
    Camera& cam = main.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &cam);
    cam.setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(TargetGroup, MovesToItsWeightedMembersAndTheFirstCanBeReplaced) {
    TestWorld w;
    GameObject& a = w.create("a");
    GameObject& b = w.create("b");
    GameObject& player = w.create("player");
    a.transform().setPosition({0.0f, 0.0f, 0.0f});
    b.transform().setPosition({4.0f, 0.0f, 0.0f});
    player.transform().setPosition({0.0f, 0.0f, 8.0f});
    GameObject& groupObj = w.create("group");
    groupObj.transform().setPosition({-1.0f, -1.0f, -1.0f});
    TargetGroup& group = groupObj.addComponent<TargetGroup>();
    group.positionMode = TargetGroupPositionMode::GroupAverage;
    w.step();
    // With no members there is no weight to divide by, so the group must keep its place.
    EXPECT_EQ(groupObj.transform().position(), Vec3(-1.0f)); // empty: stays

    group.addMember(&a.transform(), 1.0f, 1.0f);
    group.addMember(&b.transform(), 3.0f, 1.0f);
    w.step();
    // The weighted average is (1 * 0 + 3 * 4) / 4 = 3.
    EXPECT_NEAR(groupObj.transform().position().x, 3.0f, 1e-5f);

    // The player takes over a's slot along with its weight of 1, so the average becomes x = (0 + 3
    // * 4) / 4 = 3 and z = (1 * 8 + 0) / 4 = 2.
    group.setFirstTarget(&player.transform());
    EXPECT_EQ(group.targets.size(), 2u);
    EXPECT_FLOAT_EQ(group.targets[0].weight, 1.0f);
    w.step();
    EXPECT_NEAR(groupObj.transform().position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(groupObj.transform().position().z, 2.0f, 1e-5f);

    // A destroyed member must drop out of the average; the player alone then decides the position,
    // z = 8.
    w->destroy(&b);
    w.step(2);
    EXPECT_NEAR(groupObj.transform().position().z, 8.0f, 1e-5f);

    group.positionMode = TargetGroupPositionMode::GroupCenter;
    group.addMember(&a.transform(), 1.0f, 2.0f);
    // The box takes in each member's radius and ignores the weights. The player at z = 8 with
    // radius 1 reaches 9, a at 0 with radius 2 reaches -2, and the middle is 3.5.
    EXPECT_NEAR(group.computePosition().z, 3.5f, 1e-5f); // box from z = -2 to z = 9
}

TEST(PostProcessVolume, TheHighestPriorityGlobalVolumeGivesTheChromaticAberration) {
    TestWorld w;
    EXPECT_EQ(PostProcessVolume::effectiveChromaticAberration(w.engine()), 0.0f);
    PostProcessVolume& low = w.create("low").addComponent<PostProcessVolume>();
    low.setChromaticAberrationIntensity(0.3f);
    PostProcessVolume& high = w.create("high").addComponent<PostProcessVolume>();
    high.priority = 1.0f;
    high.weight = 0.5f;
    high.findChromaticAberration()->intensity = 3.0f; // set straight, clamped when drawn
    // The intensity is clamped before the weight is applied: 3 becomes 1, times 0.5 is 0.5.
    // Clamping afterwards would give 1. The lower volume adds nothing while the higher one is
    // enabled.
    EXPECT_FLOAT_EQ(PostProcessVolume::effectiveChromaticAberration(w.engine()), 0.5f);
    high.setEnabled(false);
    EXPECT_FLOAT_EQ(PostProcessVolume::effectiveChromaticAberration(w.engine()), 0.3f);
    // The setter clamps when storing, so the field itself reads 0, unlike the direct write above,
    // which is limited only when the effective value is computed.
    low.setChromaticAberrationIntensity(-2.0f);
    EXPECT_FLOAT_EQ(low.chromaticAberration.intensity, 0.0f);
}
