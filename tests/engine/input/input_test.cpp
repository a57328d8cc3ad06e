/*
 * Checks how keys, buttons, axes and touches fed in between frames turn into the state that game
 * code reads during a frame. A test queues raw events on the InputSystem of its own TestWorld,
 * steps the world, then reads the state back; the step is what makes queued events visible, so the
 * order of event, step and check carries the meaning. The last test goes one layer higher and
 * sends touches through a canvas, where on-screen controls turn them into axis and key state.
 */
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/touch_controls.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/ui_support.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::makeCanvas;
using engine::testing::makeElement;
using engine::testing::TestWorld;

namespace {
// One frame's view of a button. The defaulted equality lets a test compare all three flags in a
// single expectation, so a wrong combination fails as a whole.
struct Frame {
    bool down, held, up;
    friend bool operator==(const Frame&, const Frame&) = default;
};
Frame jump(InputSystem& in) {
    return {in.getButtonDown("Jump"), in.getButton("Jump"), in.getButtonUp("Jump")};
}
} // namespace

// Press and release are both queued before one step, yet the release must not cancel the press.
// The first frame reports down and held, and the release is put off to the frame after it, so a
// very short tap lasts one full frame.
TEST(Input, APressThatStartsAndEndsBetweenTwoFramesIsSeenInTheNextFrame) {
    TestWorld w;
    InputSystem& in = w->subsystem<InputSystem>();
    w.step();
    in.keyDown(keys::Space);
    in.keyUp(keys::Space);
    w.step();
    EXPECT_EQ(jump(in), (Frame{true, true, false}));
    w.step();
    EXPECT_EQ(jump(in), (Frame{false, false, true}));
    w.step();
    EXPECT_EQ(jump(in), (Frame{false, false, false}));
}

// Events queued after a step must leave the current frame's answers alone, so that two callbacks
// asking in the same frame get the same answer.
TEST(Input, ButtonStatesAreLatchedForTheWholeFrame) {
    TestWorld w;
    InputSystem& in = w->subsystem<InputSystem>();
    w.step();
    in.keyDown(keys::Space);
    w.step();
    EXPECT_EQ(jump(in), (Frame{true, true, false}));
    in.keyUp(keys::Space); // between update callbacks of the same frame: nothing changes yet
    EXPECT_EQ(jump(in), (Frame{true, true, false}));
    w.step();
    EXPECT_EQ(jump(in), (Frame{false, false, true}));
    EXPECT_FALSE(in.getKey(keys::Space));
}

TEST(Input, HeldKeysStayHeldWithoutBeingPressedAgainAndRepeatsAreIgnored) {
    TestWorld w;
    InputSystem& in = w->subsystem<InputSystem>();
    // On foot the keyboard's E is the interact button.
    in.keyDown(keys::E);
    w.step();
    EXPECT_TRUE(in.getButtonDown("Interact"));
    // A second keyDown without a keyUp between them must not count as a new press: down stays
    // false while held stays true.
    in.keyDown(keys::E); // auto-repeat
    w.step();
    EXPECT_FALSE(in.getButtonDown("Interact"));
    EXPECT_TRUE(in.getButton("Interact"));
    in.keyUp(keys::E);
    w.step();
    EXPECT_TRUE(in.getButtonUp("Interact"));
}

TEST(Input, ScriptedPressesBetweenFramesShowInTheNextFrameAndReleaseAfterItOrTheirHold) {
    TestWorld w(0.1f);
    InputSystem& in = w->subsystem<InputSystem>();
    w.step();
    // Made between two frames, as code outside the frame loop does: the game sees the press
    // in the next frame, not in the one that has already ended.
    in.pressScriptedButton("Jump", 0);
    w.step();
    EXPECT_TRUE(in.getButtonDown("Jump"));
    w.step();
    EXPECT_EQ(jump(in), (Frame{false, false, true}));

    // With steps of 0.1 s the hold covers the frames at 0.1, 0.2 and 0.3 s. The fourth step
    // reaches 0.4 s, past 0.35, and reports the release.
    in.pressScriptedKey(keys::E, 0.35f); // held 0.35 s from the press
    w.step();
    EXPECT_TRUE(in.getKeyDown(keys::E));
    w.step(2);
    EXPECT_TRUE(in.getKey(keys::E));
    w.step();
    EXPECT_TRUE(in.getKeyUp(keys::E));
}

TEST(Input, RawAxesAddTheirSourcesAndClampWhileMouseAxesArePerFrameMotion) {
    TestWorld w;
    InputSystem& in = w->subsystem<InputSystem>();
    // The key and the gamepad axis both feed Vertical. W alone gives 1 and the gamepad adds 0.5,
    // so the sum of 1.5 must come back clamped to 1.
    in.keyDown(keys::W);
    in.gamepadAxis(1, 0.5f);
    // Moving the pointer (to a HUD button) does not turn the look; a captured mouse does.
    in.mouseMove({100, 100});
    w.step();
    in.mouseMove({130, 90});
    w.step();
    EXPECT_FLOAT_EQ(in.getAxisRaw("Mouse X"), 0.0f);
    // Captured motion is scaled by 0.1 on its way to the axis: 30 gives 3 and -10 gives -1. It
    // belongs to one frame, so the next step without motion reads 0 again.
    in.mouseMotion({30, -10});
    w.step();
    EXPECT_FLOAT_EQ(in.getAxisRaw("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(in.getAxisRaw("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(in.getAxisRaw("Mouse Y"), -1.0f);
    w.step();
    EXPECT_FLOAT_EQ(in.getAxisRaw("Mouse X"), 0.0f);

    in.keyUp(keys::W);
    in.gamepadAxis(1, 0.0f);
    in.setScriptedAxis("Vertical", -0.25f);
    w.step();
    EXPECT_FLOAT_EQ(in.getAxisRaw("Vertical"), -0.25f);
    w.step(10);
    EXPECT_FLOAT_EQ(in.getAxisRaw("Vertical"), -0.25f); // held until set again
    // getAxis is the smoothed reading. The test pins just its range, between the raw target of
    // -0.25 and zero, and not how fast it gets there.
    EXPECT_LT(in.getAxis("Vertical"), 0.0f);
    EXPECT_GE(in.getAxis("Vertical"), -0.25f);
}

TEST(Input, SettingsNameTheAxesAndButtonsAndBadEntriesAreLoggedWithTheirPlace) {
    TestWorld w;
    InputSystem& in = w->subsystem<InputSystem>();
    LogCapture log;
    // Bad entries do not make configure fail. It still returns true, drops the entry and logs its
    // index path, while the good neighbours in the same lists take effect.
    const bool ok = in.configure(R"({
        "axes": [{"name": "Steer", "positive": ["RightArrow"], "negative": "LeftArrow"},
                 {"name": "Broken", "positive": ["NoSuchKey"]}],
        "buttons": [{"name": "Fire", "keys": ["e", 330]}, {"keys": ["f"]}]
    })",
                                 "content/settings.json");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(log.contains("content/settings.json: input.axes[1].positive[0]: unknown key \"NoSuchKey\""));
    EXPECT_TRUE(log.contains("input.buttons[1]: a button needs a \"name\""));
    EXPECT_TRUE(in.hasAxis("Steer"));
    EXPECT_FALSE(in.hasAxis("Broken"));
    // Fire lists the plain number 330 next to a key name, and it is this number that lets
    // JoystickButton0 trigger the button.
    in.virtualKey(keys::JoystickButton0, true);
    w.step();
    EXPECT_TRUE(in.getButtonDown("Fire"));
    // The configured list replaces the earlier buttons, so Jump is now unknown: the query answers
    // false and logs the name.
    EXPECT_FALSE(in.getButton("Jump"));
    EXPECT_TRUE(log.contains("input: no button named \"Jump\""));
}

// Letters map to their lower-case character codes whichever case is written, so "E" gives 101, and
// a string of digits is taken as the code itself. A name without its number and a code out of
// range give no value.
TEST(Input, KeysByNameFollowTheirCodes) {
    EXPECT_EQ(parseKey("E"), 101);
    EXPECT_EQ(parseKey("f"), 102);
    EXPECT_EQ(parseKey("R"), 114);
    EXPECT_EQ(parseKey("Space"), keys::Space);
    EXPECT_EQ(parseKey("JoystickButton3"), keys::JoystickButton0 + 3);
    EXPECT_EQ(parseKey("101"), 101);
    EXPECT_FALSE(parseKey("Joystick"));
    EXPECT_FALSE(parseKey("99999"));
    EXPECT_EQ(keyName(101), "E");
}

TEST(TouchControls, AStickDrivesItsAxesAndAFireButtonHoldsItsKey) {
    TestWorld w;
    GameObject& canvas = makeCanvas(w);
    GameObject& stick = makeElement(w, canvas, "Stick", {-400, -200}, {200, 200});
    stick.addComponent<Image>();
    stick.addComponent<TouchStick>().movementRange = 100;
    GameObject& fire = makeElement(w, canvas, "Fire", {400, -200}, {100, 100});
    fire.addComponent<Image>();
    fire.addComponent<TouchButton>().key = keys::E;
    InputSystem& in = w->subsystem<InputSystem>();

    // The anchored offsets count from the centre of a 1280 x 720 canvas at (640, 360), so the
    // stick sits at (240, 160) and the button at (1040, 160). Dragging up by 100, the whole
    // movementRange, gives an axis value of 1.
    in.touch(0, TouchPhase::Began, {240, 160});
    in.touch(0, TouchPhase::Moved, {240, 260});
    in.touch(1, TouchPhase::Began, {1040, 160});
    w.step(2);
    EXPECT_NEAR(in.getAxisRaw("Vertical"), 1.0f, 1e-4f);
    EXPECT_NEAR(in.getAxisRaw("Horizontal"), 0.0f, 1e-4f);
    EXPECT_TRUE(in.getKey(keys::E));

    in.touch(0, TouchPhase::Ended, {240, 260});
    in.touch(1, TouchPhase::Ended, {1040, 160});
    w.step(2);
    EXPECT_FLOAT_EQ(in.getAxisRaw("Vertical"), 0.0f);
    EXPECT_FALSE(in.getKey(keys::E));
}
