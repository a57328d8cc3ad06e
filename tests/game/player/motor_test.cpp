/*
 * Drives the character motor and its input component through short physics scenes and checks
 * speed, turning, jumping, ground contact and stair climbing. Requests reach the motor by three
 * routes: scripted input read by the input component, a small driver that repeats a fixed request
 * in each physics step, or a direct call to Move when the result must be seen before physics
 * changes it. Speeds are measured as the distance covered in one second after the motion has
 * settled. Expected numbers rest on a physics step of 0.02 s and on the walk and run speeds of 1.5
 * and 5 m/s.
 */
#include "tests/game/player/player_fixtures.h"

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "game/framework/melee_input.h"
#include "game/player/controller_input_manager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace player_test;

namespace {

// Gives 0 when facing +Z and 90 when facing +X, in the range -180 to 180. Differences of two yaws
// hold only while the turn does not cross 180.
float yaw(const Transform& t) {
    return std::atan2(t.forward().x, t.forward().z) * kRad2Deg;
}

// Steps the motor once per physics step, as the input bridge does, with a fixed request.
struct Driver : Behaviour {
    // Must be set before the next physics step, because fixedUpdate uses it unchecked; drive()
    // does so.
    Qv::CharacterController* motor = nullptr;
    Vec3 move{0.0f};
    bool jump = false;
    void fixedUpdate() override {
        motor->Move(move, jump);
        // The jump is a single request and is cleared after one Move, while the move vector stays
        // in force until a test changes it.
        jump = false;
    }
};

// One press of an input button, seen as pressed down in the next frame.
void tap(World& world, const char* button) {
    Input::system().virtualButton(button, true);
    world.step();
    // The release is seen in the following frame, so the button counts as held for exactly the one
    // step above.
    Input::system().virtualButton(button, false);
}

// Adds a new driver on each call. Call it once per character, or Move would run twice in a physics
// step; change the returned driver's move instead.
Driver& drive(Character& c, Vec3 move = vec3::zero) {
    auto& d = c.root->addComponent<Driver>();
    d.motor = c.motor;
    d.move = move;
    return d;
}

} // namespace

TEST(CharacterMotor, FullStickWalksAtHalfInputUnlessTheRunToggleIsOn) {
    struct Case {
        bool toggleRun;
        // Here walk and run are the expected animator parameters, and speed is in metres per
        // second.
        float moveLength, walk, run, speed;
    };
    // The walk clip moves 1.5 m/s at "Walk" 0.5, the run clip 5 m/s at 1.
    for (const Case k : {Case{false, 0.5f, 0.5f, 3.0f, 1.5f}, Case{true, 1.0f, 1.0f, 100.0f, 5.0f}}) {
        World world;
        makeGround(world);
        Character c = makeCharacter(world, {0, 0, 0});
        auto& input = c.root->addComponent<game::ControllerInputManager>();
        world.step();
        Input::system().setScriptedAxis("Vertical", 1.0f);
        if (k.toggleRun)
            tap(world, "Run");
        // The animator parameters approach their values gradually, so they get four seconds to
        // settle before they are compared.
        world.stepSeconds(4.0f);
        EXPECT_NEAR(glm::length(input.m_Move), k.moveLength, 1e-5f) << "run " << k.toggleRun;
        EXPECT_NEAR(c.animator->getFloat("Walk"), k.walk, 0.01f);
        EXPECT_NEAR(c.animator->getFloat("Run"), k.run, 0.5f);
        // The start is taken after settling, so the distance covered in the next second equals the
        // speed.
        const float z0 = c.root->transform().position().z;
        world.stepSeconds(1.0f);
        EXPECT_NEAR(c.root->transform().position().z - z0, k.speed, 0.1f);
        EXPECT_TRUE(c.motor->m_IsGrounded);
        EXPECT_NEAR(c.root->transform().position().y, 0.0f, 0.02f);
    }
}

TEST(CharacterMotor, AWallInFrontStopsForwardMotionButTheCharacterStillTurnsOnTheSpot) {
    World world;
    makeGround(world);
    // The wall's near face is at z = 0.45 - 0.05 = 0.4. The capsule's radius of 0.3 leaves a gap
    // of 0.1 m, well inside the 1 m cast set below.
    makeBox(world, "Wall", {0, 1, 0.45f}, {6, 2, 0.1f}, 0);
    Character c = makeCharacter(world, {0, 0, 0});
    c.motor->ForwarCastDistance = 1.0f;
    // Forward and right at once: the forward share is blocked, the turn is not.
    drive(c, glm::normalize(Vec3(1, 0, 1)));
    world.stepFixed(1);
    for (int i = 0; i < 10; ++i) {
        const float before = yaw(c.root->transform());
        world.stepFixed(1);
        EXPECT_FALSE(c.motor->CanMoveForward);
        EXPECT_EQ(c.motor->m_ForwardAmount, 0.0f);
        // m_TurnAmount (radians) × the stationary rate × the step.
        EXPECT_NEAR(yaw(c.root->transform()) - before, c.motor->m_TurnAmount * 180.0f * 0.02f, 1e-3f);
    }
    EXPECT_FALSE(c.animator->getBool("CanMove"));
    // The turn amount is the angle still left in radians, so a step closes 180 × 0.02 × π / 180 ≈
    // 6.3 percent of it. After the 11 steps so far, about half of the 45 degrees is done, roughly
    // 23. This is also why the last degrees take the further second below.
    EXPECT_GT(yaw(c.root->transform()), 20.0f);
    world.stepSeconds(1.0f);
    EXPECT_NEAR(yaw(c.root->transform()), 45.0f, 1.0f);
    EXPECT_LT(c.root->transform().position().z, 0.05f);
}

TEST(CharacterMotor, AJumpLatchedWhileControlIsOffHappensOnTheFirstPhysicsStepAfterItReturns) {
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 0, 0});
    auto& input = c.root->addComponent<game::ControllerInputManager>();
    world.stepSeconds(0.5f);
    ASSERT_TRUE(c.motor->m_IsGrounded);

    tap(world, "Jump");
    // The press lasted one frame, but the input component keeps it until a physics step hands it
    // to the motor.
    ASSERT_TRUE(input.m_Jump);
    input.CanControl = false;
    // Many physics steps pass here without control, and none of them may consume the kept jump or
    // lift the character.
    world.stepSeconds(0.5f);
    EXPECT_TRUE(input.m_Jump);
    EXPECT_TRUE(c.motor->m_IsGrounded);
    EXPECT_NEAR(c.root->transform().position().y, 0.0f, 0.02f);

    input.CanControl = true;
    world.stepFixed(1);
    EXPECT_FALSE(input.m_Jump);
    EXPECT_FALSE(c.motor->m_IsGrounded);
    // The jump starts at 12 m/s, and one step of gravity takes off less than 1 m/s, so 10 leaves a
    // margin.
    EXPECT_GT(c.body->velocity().y, 10.0f);
    EXPECT_FALSE(c.animator->applyRootMotion);
}

TEST(CharacterMotor, AJumpPressedInTheAirIsConsumedAndDoesNothing) {
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 3, 0});
    auto& input = c.root->addComponent<game::ControllerInputManager>();
    // Three steps are 0.06 s, far too short to fall 3 m, so the press comes in mid-air.
    world.stepFixed(3);
    ASSERT_FALSE(c.motor->m_IsGrounded);
    tap(world, "Jump");
    world.stepFixed(1);
    // If the press were kept instead, the character would jump by itself on landing.
    EXPECT_FALSE(input.m_Jump);
    EXPECT_LT(c.body->velocity().y, 0.0f);
}

TEST(CharacterMotor, MoveInputLongerThanOneCountsAsOne) {
    struct Case {
        Vec3 move;
        float localZ;
    };
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 0, 0});
    world.stepFixed(1);
    // The character faces +Z and the moves point straight ahead, so it does not turn between cases
    // and local z equals world z. A length of 2 is cut to 1, while 0.3 passes unscaled.
    for (const Case k : {Case{{0, 0, 2}, 1.0f}, Case{{0, 0, 0.3f}, 0.3f}, Case{{0, 0, 1}, 1.0f}}) {
        c.motor->Move(k.move, false);
        EXPECT_NEAR(c.motor->m_Move.z, k.localZ, 1e-5f) << k.move.z;
        EXPECT_NEAR(c.motor->m_ForwardAmount, k.localZ, 1e-5f);
        // The direction keeps the request as given, before the length is limited.
        EXPECT_EQ(c.motor->m_MoveDirection, k.move);
    }
    // With no request, the character's own forward takes the place of the move direction, so it is
    // not left at zero.
    c.motor->Move(vec3::zero, false);
    EXPECT_NEAR(glm::length(c.motor->m_MoveDirection - c.root->transform().forward()), 0.0f, 1e-5f);
}

TEST(CharacterMotor, AJumpGoesUpWithoutTheProbeAndFindsTheGroundOnlyOnTheWayDown) {
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 0, 0});
    Driver& d = drive(c);
    world.stepSeconds(0.3f);
    ASSERT_TRUE(c.motor->m_IsGrounded);
    // On the ground the body's height is frozen. The jump has to release that constraint, or the
    // upward velocity would have no effect.
    EXPECT_TRUE(any(c.body->constraints() & Freeze::PositionY));

    d.jump = true;
    world.stepFixed(1);
    EXPECT_FALSE(c.motor->m_IsGrounded);
    EXPECT_FALSE(any(c.body->constraints() & Freeze::PositionY));
    EXPECT_FALSE(c.animator->applyRootMotion);

    bool rose = false, fell = false;
    float peak = 0.0f;
    // The flight lasts about 2 × 12 / 19.62 ≈ 1.2 s, or 61 steps. The limit of 200 keeps a
    // character that never lands from hanging the test.
    for (int i = 0; i < 200 && !(fell && c.motor->m_IsGrounded); ++i) {
        // What the motor sees at the start of the step decides the probe values of that step.
        const float vy = c.body->velocity().y;
        world.stepFixed(1);
        peak = std::max(peak, c.root->transform().position().y);
        // The step that lands is skipped, as the probe values below are those of the airborne
        // state.
        if (c.motor->m_IsGrounded)
            continue;
        // A vertical speed of exactly 0 still counts as rising, so the longer probe comes back
        // only once the body really falls.
        if (vy >= 0.0f) {
            rose = true;
            EXPECT_EQ(c.motor->m_GroundCheckDistance, 0.01f);
            EXPECT_EQ(c.motor->m_GroundCheckDistanceOffset, 0.01f);
        } else {
            fell = true;
            EXPECT_EQ(c.motor->m_GroundCheckDistance, 0.2f);
            EXPECT_EQ(c.motor->m_GroundCheckDistanceOffset, 0.1f);
        }
    }
    EXPECT_TRUE(rose);
    EXPECT_TRUE(fell);
    EXPECT_TRUE(c.motor->m_IsGrounded);
    EXPECT_TRUE(any(c.body->constraints() & Freeze::PositionY));
    EXPECT_NEAR(c.root->transform().position().y, 0.0f, 0.1f);
    // Twice normal gravity: 12² / (2 × 19.62) ≈ 3.67 m.
    EXPECT_NEAR(peak, 3.67f, 0.3f);
}

TEST(CharacterMotor, TheJumpStartsFromZeroedProbeValues) {
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 0, 0});
    drive(c);
    world.stepSeconds(0.3f);
    ASSERT_TRUE(c.motor->m_IsGrounded);
    // Move is called directly and no physics step follows, so the velocity is still exactly 12 and
    // the zeroed probe values have not yet been replaced.
    c.motor->Move(vec3::zero, true);
    EXPECT_EQ(c.motor->m_GroundCheckDistance, 0.0f);
    EXPECT_EQ(c.motor->m_GroundCheckDistanceOffset, 0.0f);
    EXPECT_EQ(c.body->velocity().y, 12.0f);
    // The stored originals must survive the jump, because they supply the 0.2 and 0.1 used again
    // on the way down.
    EXPECT_EQ(c.motor->m_OrigGroundCheckDistance, 0.2f);
    EXPECT_EQ(c.motor->m_OrigGroundCheckOffsetDistance, 0.1f);
}

TEST(CharacterMotor, StrafingFacesAwayFromTheCameraAndIgnoresTheTurnInput) {
    struct Case {
        Vec3 camera;
        Vec3 facing;
    };
    // The facing runs from the camera to the character with the height dropped. A camera at (-3,
    // 1, 3) gives (3, 0, -3), which is (0.7071, 0, -0.7071) at length 1.
    for (const Case k : {Case{{0, 2, -5}, {0, 0, 1}}, Case{{5, 2, 0}, {-1, 0, 0}},
                         Case{{-3, 1, 3}, {0.7071f, 0, -0.7071f}}}) {
        World world;
        makeGround(world);
        GameObject& camObj = world.create("Camera");
        camObj.transform().setPosition(k.camera);
        Camera& cam = camObj.addComponent<Camera>();
        Character c = makeCharacter(world, {0, 0, 0});
        c.motor->Strafe = true;
        world.step();
        c.motor->Cam = &cam;
        // A sideways request would turn a character that is not strafing, so the facing checked
        // next can come only from the camera.
        c.motor->Move({1, 0, 0}, false);
        const Vec3 f = c.root->transform().forward();
        EXPECT_NEAR(glm::length(f - k.facing), 0.0f, 1e-3f) << k.camera.x << " " << k.camera.z;
        EXPECT_TRUE(c.animator->getBool("Straf"));
    }
}

TEST(CharacterMotor, FixedSpeedsMoveTheCharacterWithoutRootMotion) {
    struct Case {
        float input, speed;
    };
    // Walk speed 2 below a forward share of 0.75, the run range's max (5) from it on.
    for (const Case k : {Case{0.5f, 1.0f}, Case{1.0f, 5.0f}}) {
        World world;
        makeGround(world);
        Character c = makeCharacter(world, {0, 0, 0});
        c.motor->UseRootMotion = false;
        drive(c, {0, 0, k.input});
        world.stepSeconds(0.5f);
        const float z0 = c.root->transform().position().z;
        world.stepSeconds(1.0f);
        EXPECT_NEAR(c.root->transform().position().z - z0, k.speed, 0.1f) << k.input;
    }
}

TEST(CharacterMotor, RootMotionStillDrivesTheBodyAfterAJumpSwitchedTheFlagOff) {
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 0, 0});
    auto& input = c.root->addComponent<game::ControllerInputManager>();
    world.step();
    Input::system().setScriptedAxis("Vertical", 1.0f);
    world.stepSeconds(1.0f);
    tap(world, "Jump");
    // Three seconds cover the flight of about 1.2 s, the landing and the return to the walking
    // state.
    world.stepSeconds(3.0f);
    ASSERT_FALSE(c.animator->applyRootMotion);
    ASSERT_TRUE(c.motor->m_IsGrounded);
    ASSERT_FALSE(c.motor->m_Jumping);
    EXPECT_EQ(c.animator->currentStateName(), "Locomotion");
    const float z0 = c.root->transform().position().z;
    world.stepSeconds(1.0f);
    // 1.5 m/s is the walk clip's own speed, reached although applyRootMotion is still false.
    EXPECT_NEAR(c.root->transform().position().z - z0, 1.5f, 0.1f);
    EXPECT_FALSE(input.m_Jump);
}

TEST(CharacterMotor, WithoutAGrounderItLogsOnceAndEveryMoveDoesNothing) {
    World world;
    makeGround(world);
    // The capture has to exist before the first frame, in which the motor reports the error.
    LogCapture log;
    Character c = makeCharacter(world, {0, 0, 0}, nullptr);
    world.step();
    EXPECT_TRUE(log.contains(LogLevel::Error, "There is No Grounder Assign To this Object"));
    const Vec3 before = c.root->transform().position();
    // A jump is requested too. A jump that took effect would clear applyRootMotion, so the flag
    // checked below shows that Move stopped before it.
    c.motor->Move({0, 0, 1}, true);
    EXPECT_EQ(c.motor->m_Move, vec3::zero);
    EXPECT_EQ(c.root->transform().position(), before);
    EXPECT_TRUE(c.animator->applyRootMotion);
}

TEST(CharacterMotor, AnEmptyProbeListLeavesTheCharacterAirborne) {
    World world;
    makeGround(world);
    // The character stands right on the ground, yet with no probe there is nothing that can report
    // a hit.
    Character c = makeCharacter(world, {0, 0, 0}, makeGrounder({}));
    world.stepFixed(3);
    c.motor->Move(vec3::zero, false);
    EXPECT_FALSE(c.motor->m_IsGrounded);
    EXPECT_FALSE(c.animator->getBool("OnGround"));
}

TEST(CharacterMotor, SharpTurnGivesTheSignedAngleFromTheFacingToTheMoveDirection) {
    struct Case {
        Vec3 move;
        float degrees;
    };
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 0, 0});
    world.stepFixed(1);
    for (const Case k : {Case{{1, 0, 0}, 90.0f}, Case{{-1, 0, 0}, -90.0f}, Case{{0, 0, -1}, 180.0f},
                         Case{{1, 0, 1}, 45.0f}}) {
        // Facing +Z again makes each angle independent of the case before. Turns to the right are
        // positive, straight back gives +180, and the length of the direction does not matter, as
        // (1, 0, 1) shows.
        c.root->transform().setRotation(kIdentity);
        c.motor->m_MoveDirection = k.move;
        c.motor->SharpTurn();
        EXPECT_NEAR(c.motor->m_AngleDiff, k.degrees, 1e-3f) << k.move.x << " " << k.move.z;
    }
}

TEST(ControllerInput, MovesRelativeToTheCameraAndFallsBackToWorldAxes) {
    struct Case {
        bool camera;
        Vec3 expected;
    };
    // Camera yawed 90 degrees: its forward is +X, its right is -Z.
    for (const Case k : {Case{true, {0.5f, 0, 0}}, Case{false, {0, 0, 0.5f}}}) {
        World world;
        makeGround(world);
        Character c = makeCharacter(world, {0, 0, 0});
        auto& input = c.root->addComponent<game::ControllerInputManager>();
        if (k.camera) {
            GameObject& cam = world.create("Cam");
            // The camera also looks down by 30 degrees. The expected length is still 0.5 and not
            // 0.5 × cos 30° ≈ 0.43, so the pitch must be removed before the input is scaled.
            cam.transform().setRotation(euler(30, 90, 0));
            input.m_Cam = &cam.transform();
        }
        world.step();
        Input::system().setScriptedAxis("Vertical", 1.0f);
        world.step();
        EXPECT_NEAR(glm::length(input.m_Move - k.expected), 0.0f, 1e-4f) << k.camera;
    }
}

TEST(ControllerInput, WithoutControlTheMotorGetsNoMove) {
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 0, 0});
    auto& input = c.root->addComponent<game::ControllerInputManager>();
    // Control is off before the first frame, so no request ever reaches the motor.
    input.CanControl = false;
    world.step();
    Input::system().setScriptedAxis("Vertical", 1.0f);
    world.stepSeconds(1.0f);
    EXPECT_EQ(c.motor->m_Move, vec3::zero);
    EXPECT_NEAR(c.root->transform().position().z, 0.0f, 0.01f);
}

namespace {

// Stands in for the melee bridge of the combat folder.
struct FakeCombat : Behaviour, game::IMeleeInput {
    bool AttackInput = false;
    int attacks = 0;
    int attacksWithInput = 0;
    void setAttackInput(bool value) override { AttackInput = value; }
    void Attack() override {
        ++attacks;
        // Counts an attack as one with input only if the flag is set at the moment of the call.
        attacksWithInput += AttackInput ? 1 : 0;
    }
};

} // namespace

TEST(ControllerInput, FeedsTheAttackKeyToTheMeleeBridgeEveryFrame) {
    World world;
    makeGround(world);
    Character c = makeCharacter(world, {0, 0, 0});
    auto& combat = c.root->addComponent<FakeCombat>();
    auto& input = c.root->addComponent<game::ControllerInputManager>();
    world.step();
    // The input component finds the bridge by itself, through the interface, on its own object.
    EXPECT_EQ(input.Combat.get(), &combat);
    world.step(3);
    // One frame before this check and three more make 4 calls, which come whether or not the key
    // is down.
    EXPECT_EQ(combat.attacks, 4);
    EXPECT_EQ(combat.attacksWithInput, 0);
    Input::system().virtualKey(keys::E, true);
    world.step();
    Input::system().virtualKey(keys::E, false);
    EXPECT_TRUE(combat.AttackInput);
    world.step();
    EXPECT_FALSE(combat.AttackInput); // pressed down in one frame only
    EXPECT_EQ(combat.attacksWithInput, 1);
    // The frame with the key and the one after it bring the 4 calls to 6.
    EXPECT_EQ(combat.attacks, 6);
}

namespace {

// The city's layers: the street on the ground layer, kerbs and stairs on the default layer,
// which also stops forward motion.
Character makeWalker(World& world, Vec3 at, Vec3 heading) {
    Character c = makeCharacter(world, at, makeGrounder({{0, 0, 0}, {0, 0, 0.2f}, {0, 0, -0.2f}}));
    // Boxes on the default layer count as ground here as well. With the fixture's own mask, a
    // character on the pavement would be treated as airborne.
    c.motor->GroundMask = maskOf(kGroundLayer) | maskOf(0);
    c.motor->ForwardMask = maskOf(0);
    c.root->transform().setRotation(lookRotation(heading, vec3::up));
    return c;
}

// Walks a character with a fixed world move for some seconds, one physics step at a time;
// false when it left the ground (fell, or stood in the jump state) at any step.
bool walkOnFeet(World& world, Character& c, Driver& d, Vec3 move, float seconds) {
    // The move stays set after the return, so later steps keep walking until a test replaces it.
    d.move = move;
    bool onFeet = true;
    // The loop runs to its end even after contact is lost, so the final position is still that of
    // the full walk.
    for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i) {
        world.stepFixed(1);
        onFeet = onFeet && c.motor->m_IsGrounded && c.animator->currentStateName() != "Jump";
    }
    return onFeet;
}

// A unit vector: 0 points along +X and 90 along +Z. Replacing an angle a by 180 - a flips x and
// keeps z.
Vec3 headingAt(float degreesFromX) {
    return {std::cos(degreesFromX * kDeg2Rad), 0.0f, std::sin(degreesFromX * kDeg2Rad)};
}

} // namespace

TEST(CharacterSteps, WalkingOrRunningAtAKerbFromAnyAngleStepsUpOntoThePavementAndDownAgain) {
    struct Case {
        float angle; // between the walk and the kerb's normal
        float input; // half input walks, full input runs
    };
    for (const Case k :
         {Case{0, 0.5f}, Case{35, 0.5f}, Case{70, 0.5f}, Case{0, 1.0f}, Case{45, 1.0f}, Case{70, 1.0f}}) {
        SCOPED_TRACE(::testing::Message() << "angle " << k.angle << " input " << k.input);
        World world;
        makeGround(world);
        // A 0.15 m kerb along Z at x = 2: the pavement behind it is 6 m deep.
        makeBox(world, "Pavement", {5.0f, 0.075f, 0.0f}, {6.0f, 0.15f, 200.0f}, 0);
        const Vec3 up = headingAt(k.angle);
        Character c = makeWalker(world, {0.5f, 0, 0}, up);
        Driver& d = drive(c);
        world.stepSeconds(0.2f);
        // Far enough to cross the kerb and stand 1 m or more beyond it.
        const float seconds =
            (1.5f + 1.5f) / std::cos(k.angle * kDeg2Rad) / (k.input < 1 ? 1.5f : 5.0f) + 0.6f;
        // The time covers 3 m along the kerb's normal. At 70 degrees and walking pace this is 3 /
        // 0.342 / 1.5 + 0.6 ≈ 6.45 s, ending near x = 3.5.
        EXPECT_TRUE(walkOnFeet(world, c, d, up * k.input, seconds)) << "the step up is walked, not jumped";
        const Vec3 p = c.root->transform().position();
        EXPECT_GT(p.x, 3.0f) << "it got onto the pavement";
        EXPECT_NEAR(p.y, 0.15f, 0.01f);

        // Back down into the street at the mirrored angle (turning round first).
        const Vec3 down = headingAt(180.0f - k.angle);
        // The last move is still in force, so the character goes on for up to 1.5 m here. The
        // extra second below pays for that distance and for the turn.
        world.stepSeconds(0.3f);
        EXPECT_TRUE(walkOnFeet(world, c, d, down * k.input, seconds + 1.0f))
            << "the step down is walked, not fallen";
        const Vec3 q = c.root->transform().position();
        EXPECT_LT(q.x, 1.0f);
        EXPECT_NEAR(q.y, 0.0f, 0.01f);
    }
}

TEST(CharacterSteps, WalkingAlongAKerbCloseByKeepsTheCharacterInTheStreet) {
    for (const float input : {0.5f, 1.0f}) {
        World world;
        makeGround(world);
        makeBox(world, "Pavement", {5.0f, 0.075f, 0.0f}, {6.0f, 0.15f, 200.0f}, 0);
        // The capsule passes 0.1 m from the kerb.
        Character c = makeWalker(world, {1.6f, 0, -20}, {0, 0, 1});
        Driver& d = drive(c);
        world.stepSeconds(0.2f);
        float highest = 0.0f;
        d.move = {0, 0, input};
        for (int i = 0; i < 100; ++i) {
            world.stepFixed(1);
            // The highest point is tracked at each step, because a short lift onto the kerb and
            // back would not show at the end.
            highest = std::max(highest, c.root->transform().position().y);
        }
        EXPECT_LT(highest, 0.005f) << "input " << input;
        EXPECT_NEAR(c.root->transform().position().x, 1.6f, 0.01f);
    }
}

TEST(CharacterSteps, StairsAsHighAsTheStepHeightAreWalkedAndRunUpAndDown) {
    for (const float input : {0.5f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "input " << input);
        World world;
        makeGround(world);
        Character c = makeWalker(world, {0, 0, 0}, {0, 0, 1});
        // The stairs take their height from the motor's own limit, so this stays the tallest step
        // that must still be climbed if the limit changes.
        const float rise = c.motor->m_StepHeight;
        ASSERT_GE(rise, 0.3f);
        // Five steps of 0.4 m treads from z = 1, then a landing 4 m deep.
        for (int i = 0; i < 5; ++i) {
            // The boxes reach from the street up to their tread, so there are no gaps below. The
            // fifth starts at z = 2.6 with its top at five rises, 1.5 m for a rise of 0.3.
            const float top = rise * static_cast<float>(i + 1);
            const float depth = i < 4 ? 0.4f : 4.0f;
            makeBox(world, "Step", {0.0f, top / 2.0f, 1.0f + 0.4f * static_cast<float>(i) + depth / 2.0f},
                    {4.0f, top, depth}, 0);
        }
        Driver& d = drive(c);
        world.stepSeconds(0.2f);
        EXPECT_TRUE(walkOnFeet(world, c, d, {0, 0, input}, input < 1 ? 3.0f : 1.2f));
        const Vec3 p = c.root->transform().position();
        EXPECT_GT(p.z, 3.4f) << "it reached the landing";
        EXPECT_NEAR(p.y, 5.0f * rise, 0.01f);

        world.stepSeconds(0.3f);
        EXPECT_TRUE(walkOnFeet(world, c, d, {0, 0, -input}, input < 1 ? 4.5f : 2.0f));
        const Vec3 q = c.root->transform().position();
        EXPECT_LT(q.z, 0.8f) << "it came back down to the street";
        EXPECT_NEAR(q.y, 0.0f, 0.01f);
    }
}

TEST(CharacterSteps, ALedgeTallerThanAStepStopsTheCharacterAndAFallFromItIsAFall) {
    World world;
    makeGround(world);
    makeBox(world, "Ledge", {0.0f, 0.225f, 3.0f}, {4.0f, 0.45f, 2.0f}, 0);
    Character c = makeWalker(world, {0, 0, 0}, {0, 0, 1});
    Driver& d = drive(c);
    world.stepSeconds(0.2f);
    // The ledge's face is at z = 2. A run of 1.5 s would carry the character far past it, so
    // stopping short is the ledge's doing.
    walkOnFeet(world, c, d, {0, 0, 1}, 1.5f);
    EXPECT_LT(c.root->transform().position().z, 2.0f - 0.2f);
    EXPECT_NEAR(c.root->transform().position().y, 0.0f, 0.01f);

    // Standing on it and walking off its far edge: 0.45 m is a fall, with its landing.
    d.move = vec3::zero;
    // The driver's move was set to zero first, or the character would run on from here before the
    // settling check.
    c.root->transform().setPosition({0, 0.45f, 3.0f});
    world.stepSeconds(0.5f);
    ASSERT_NEAR(c.root->transform().position().y, 0.45f, 0.01f);
    // The far edge is at z = 4, 1 m away, and two seconds of walking cover about 3 m. The walk is
    // therefore expected to report lost contact, although the character is grounded again by the
    // end.
    EXPECT_FALSE(walkOnFeet(world, c, d, {0, 0, 0.5f}, 2.0f));
    EXPECT_TRUE(c.motor->m_IsGrounded);
    EXPECT_NEAR(c.root->transform().position().y, 0.0f, 0.02f);
}
