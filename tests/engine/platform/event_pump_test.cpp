// SDL events fed through the event pump into the engine's input: keys, the mouse mapped into
// the game's screen, mouse look and its capture, gamepads, touches, and letting go of
// everything when the window loses focus. No display is needed: events are built by hand.
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/input/touch_controls.h"
#include "engine/platform/event_pump.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace engine::testing {
namespace {

// The event starts zeroed and only the fields set here carry meaning. A repeat is a key-down event
// that the system sends while the key stays held.
SDL_Event key(SDL_Keycode sym, bool down, bool repeat = false, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// x and y are the position in the window with y growing downwards; dx and dy are the movement
// since the last event, so a negative dy is upwards.
SDL_Event motion(int x, int y, int dx = 0, int dy = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

SDL_Event click(Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event padAxis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event padButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

// SDL gives touch positions as fractions of the window from 0 to 1, not in pixels. The id ties an
// end to its start.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Feeds one event at a time to a pump bound to a test world. The world is declared before the pump
// because the pump is built from its engine. Tests feed events, step the world so that the input
// system takes them in, and then read the input.
class Pump : public ::testing::Test {
protected:
    // Each event gets a fresh result, so a flag that is set comes from that event alone.
    PumpResult feed(const SDL_Event& e) {
        PumpResult r;
        pump.handle(e, r);
        return r;
    }
    InputSystem& input() { return world->subsystem<InputSystem>(); }

    TestWorld world;
    EventPump pump{world.engine()};
    std::vector<bool> captures;
    void SetUp() override {
        // Records the requests for relative mouse mode instead of passing them to SDL, so a test
        // can check each switch and their order.
        pump.setRelativeMouse = [this](bool on) { captures.push_back(on); };
        // The same size as the game's screen, so one window pixel is one game unit and only y is
        // flipped.
        pump.setWindowSize(1280, 720);
    }
};

TEST(KeyCodes, SdlKeysMapToTheGamesCodes) {
    // Digits keep their character codes, the keypad's digits run from 256 to 265, and F12 being F1
    // + 11 relies on the function keys being consecutive. The last row is a key the game has no
    // code for, which gives 0.
    struct Case {
        SDL_Keycode sdl;
        int ours;
    } cases[] = {
        {SDLK_e, keys::E},
        {SDLK_SPACE, keys::Space},
        {SDLK_LSHIFT, keys::LeftShift},
        {SDLK_UP, keys::UpArrow},
        {SDLK_LEFT, keys::LeftArrow},
        {SDLK_ESCAPE, keys::Escape},
        {SDLK_F1, keys::F1},
        {SDLK_F12, keys::F1 + 11},
        {SDLK_RETURN, keys::Return},
        {SDLK_1, '1'},
        {SDLK_KP_0, 256},
        {SDLK_KP_9, 265},
        {SDLK_RCTRL, keys::RightControl},
        {SDLK_APPLICATION, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeFromSdl(c.sdl), c.ours) << SDL_GetKeyName(c.sdl);
}

TEST_F(Pump, KeysAreHeldUntilReleasedAndRepeatsAreIgnored) {
    // On foot the keyboard's E is the interact button of the controls table.
    feed(key(SDLK_e, true));
    world.step();
    EXPECT_TRUE(input().getButtonDown("Interact"));
    // A repeat must not count as a new press: the button stays held, but its down edge was over
    // after the first step.
    feed(key(SDLK_e, true, true));
    world.step();
    EXPECT_TRUE(input().getButton("Interact"));
    EXPECT_FALSE(input().getButtonDown("Interact"));
    feed(key(SDLK_e, false));
    world.step();
    EXPECT_TRUE(input().getButtonUp("Interact"));
    feed(key(SDLK_w, true));
    world.step();
    EXPECT_FLOAT_EQ(input().getAxisRaw("Vertical"), 1.0f);
}

TEST_F(Pump, WindowKeysAreReportedAndNotPassedOn) {
    // F11 and Alt+Return switch full screen, and F3 the overlay. The repeat row matters because a
    // held F11 would otherwise flip the window back and forth, and a release must not toggle a
    // second time.
    struct Case {
        SDL_Event e;
        bool fullscreen, overlay;
    } cases[] = {
        {key(SDLK_F11, true), true, false},
        {key(SDLK_F11, true, true), false, false},
        {key(SDLK_RETURN, true, false, KMOD_LALT), true, false},
        {key(SDLK_F3, true), false, true},
        {key(SDLK_F3, false), false, false},
    };
    for (const Case& c : cases) {
        const PumpResult r = feed(c.e);
        EXPECT_EQ(r.toggleFullscreen, c.fullscreen);
        EXPECT_EQ(r.toggleOverlay, c.overlay);
    }
    world.step();
    // F1 + 10 is F11. The table releases neither F11 nor Return, so either would still be held
    // here if it had been passed on.
    EXPECT_FALSE(input().getKey(keys::F1 + 10));
    EXPECT_FALSE(input().getKey(keys::Return));
}

TEST_F(Pump, WindowPositionsMapIntoTheFittedScreen) {
    // The 1280 x 720 screen is scaled to fit and centred, and its y grows upwards. In 1600 x 1200
    // the scale is 1.25 and the picture 900 high, leaving bars of 150, so window y = 150 is the
    // top edge, 720, and x = 800 becomes 640. In 2000 x 720 the scale is 1 and the side bars are
    // 360 wide.
    struct Case {
        int ww, wh;
        int x, y;
        Vec2 expected;
    } cases[] = {
        {1280, 720, 0, 719, {0.0f, 1.0f}},
        {1280, 720, 640, 360, {640.0f, 360.0f}},
        {2560, 1440, 2560, 0, {1280.0f, 720.0f}},
        {1600, 1200, 800, 150, {640.0f, 720.0f}}, // bars above and below
        {2000, 720, 360, 720, {0.0f, 0.0f}},      // bars left and right
    };
    for (const Case& c : cases) {
        pump.setWindowSize(c.ww, c.wh);
        const Vec2 p = pump.toScreen(static_cast<float>(c.x), static_cast<float>(c.y));
        EXPECT_NEAR(p.x, c.expected.x, 0.01f) << c.ww << "x" << c.wh;
        EXPECT_NEAR(p.y, c.expected.y, 0.01f) << c.ww << "x" << c.wh;
    }
    pump.setWindowSize(1600, 1200);
    // The same mapping must also apply to motion events on their way to the input system.
    feed(motion(800, 150));
    world.step();
    EXPECT_NEAR(input().mousePosition().x, 640.0f, 0.01f);
    EXPECT_NEAR(input().mousePosition().y, 720.0f, 0.01f);
}

TEST_F(Pump, RightButtonCapturesTheMouseAndItsMotionLooksScaledBySensitivity) {
    pump.lookSensitivity = 2.0f;
    feed(click(SDL_BUTTON_RIGHT, true, 100, 100));
    EXPECT_EQ(pump.capture(), EventPump::Capture::RightButtonLook);
    ASSERT_EQ(captures, std::vector<bool>{true});
    // Takes in the click by itself, so the next frame holds the motion and nothing else.
    world.step();
    feed(motion(100, 100, 10, -5));
    world.step();
    // The default "Mouse X" axis is the frame's motion times 0.1; up is positive.
    EXPECT_NEAR(input().getAxisRaw("Mouse X"), 10.0f * 2.0f * 0.1f, 1e-4f);
    // The event's -5 is upwards in the window, and the sign is turned so that looking up gives
    // +1.0.
    EXPECT_NEAR(input().getAxisRaw("Mouse Y"), 5.0f * 2.0f * 0.1f, 1e-4f);
    feed(click(SDL_BUTTON_RIGHT, false, 100, 100));
    EXPECT_EQ(pump.capture(), EventPump::Capture::None);
    // The callback ran once for the press and once for the release.
    EXPECT_EQ(captures, (std::vector<bool>{true, false}));
    // Without the button the pointer moves and the view stays.
    feed(motion(300, 300, 40, 0));
    world.step();
    EXPECT_FLOAT_EQ(input().getAxisRaw("Mouse X"), 0.0f);
    // In a menu the right button does not look.
    const int menu = input().pushContext("Menu");
    feed(click(SDL_BUTTON_RIGHT, true, 100, 100));
    EXPECT_EQ(pump.capture(), EventPump::Capture::None);
    feed(click(SDL_BUTTON_RIGHT, false, 100, 100));
    input().popContext(menu);
}

TEST_F(Pump, InTheCapturedModeTheMouseAlwaysLooksUntilAMenuOrAltFreesIt) {
    pump.lookMode = EventPump::LookMode::Captured;
    // Changing the mode does not capture the mouse by itself here; pollAll brings the capture into
    // line with the current mode, menu and Alt key. That is why it is called again after each
    // change below.
    pump.pollAll();
    EXPECT_EQ(pump.capture(), EventPump::Capture::Always);
    feed(motion(0, 0, 20, 0));
    world.step();
    // 20 times the axis factor of 0.1 is 2.0, with the sensitivity left at its default.
    EXPECT_NEAR(input().getAxisRaw("Mouse X"), 2.0f, 1e-4f);
    // A captured mouse's left button attacks, whatever lies under the hidden pointer.
    feed(click(SDL_BUTTON_LEFT, true, 640, 360));
    world.step();
    EXPECT_TRUE(input().getKeyDown(keys::E));
    feed(click(SDL_BUTTON_LEFT, false, 640, 360));
    // Alt held frees the pointer; let go, the mouse looks again.
    feed(key(SDLK_LALT, true));
    // The step lets the input system see Alt as held before pollAll decides on the capture.
    world.step();
    pump.pollAll();
    EXPECT_EQ(pump.capture(), EventPump::Capture::None);
    feed(key(SDLK_LALT, false));
    world.step();
    pump.pollAll();
    EXPECT_EQ(pump.capture(), EventPump::Capture::Always);
    // A menu frees it while it is open.
    const int menu = input().pushContext("Menu");
    pump.pollAll();
    EXPECT_EQ(pump.capture(), EventPump::Capture::None);
    // Closing the menu is enough: the captured mode was never left, so the next pollAll takes the
    // mouse back.
    input().popContext(menu);
    pump.pollAll();
    EXPECT_EQ(pump.capture(), EventPump::Capture::Always);
}

TEST_F(Pump, TheWheelCyclesWeapons) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Scrolling down gives the next weapon and scrolling up the previous one.
    wheel.wheel.y = -1;
    feed(wheel);
    world.step();
    EXPECT_TRUE(input().getButtonDown("NextWeapon"));
    world.step();
    // The wheel has no release event, so the press must end by itself after one frame.
    EXPECT_FALSE(input().getButton("NextWeapon"));
    wheel.wheel.y = 2;
    // Two notches in one event still arrive as a press of the button.
    feed(wheel);
    world.step();
    EXPECT_TRUE(input().getButtonDown("PreviousWeapon"));
}

TEST_F(Pump, PressingTheLookPadCapturesTheMouseUntilRelease) {
    GameObject& canvas = world.create("Canvas");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    GameObject& pad = world.create("LookPad", &canvas);
    auto& rt = pad.addComponent<RectTransform>();
    // Offset by 320 from the centre at x = 640, the 640-wide pad covers x = 640 to 1280.
    rt.setSizeDelta({640.0f, 720.0f});
    rt.setAnchoredPosition({320.0f, 0.0f}); // the right half
    // The image is fully transparent, yet the pad must still receive the press.
    pad.addComponent<Image>().color.a = 0.0f;
    pad.addComponent<TouchLookPad>();
    // Gives the new canvas and pad a frame before anything is clicked.
    world.step();

    feed(click(SDL_BUTTON_LEFT, true, 200, 360)); // left half: no pad
    EXPECT_EQ(pump.capture(), EventPump::Capture::None);
    feed(click(SDL_BUTTON_LEFT, false, 200, 360));
    world.step();
    feed(click(SDL_BUTTON_LEFT, true, 1000, 360));
    // The capture starts while the event is handled, without waiting for a step.
    EXPECT_EQ(pump.capture(), EventPump::Capture::LookPad);
    world.step();
    feed(motion(1000, 360, 30, 0));
    feed(motion(1000, 360, 30, 0));
    world.step();
    // The pointer moves by the captured motion even though the cursor stays put.
    EXPECT_NEAR(input().mousePosition().x, 1060.0f, 0.01f);
    feed(click(SDL_BUTTON_LEFT, false, 1000, 360));
    EXPECT_EQ(pump.capture(), EventPump::Capture::None);
    // The press on the left half asked for no capture, so just one on and one off are recorded.
    EXPECT_EQ(captures, (std::vector<bool>{true, false}));
}

TEST_F(Pump, GamepadSticksTriggersAndButtonsReachTheSameNames) {
    feed(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    // SDL reports an upward push as negative, and the game's vertical axis turns it positive. Both
    // ends of the uneven range, 32767 and -32768, must give exactly 1.
    feed(padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768)); // pushed up
    feed(padButton(SDL_CONTROLLER_BUTTON_A, true));
    world.step();
    EXPECT_FLOAT_EQ(input().getAxisRaw("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(input().getAxisRaw("Vertical"), 1.0f);
    EXPECT_TRUE(input().getButtonDown("Jump"));

    // With a weapon out the right trigger holds the fire key F past half way and lets go
    // below 0.4.
    input().setBaseContext("WeaponOut");
    // As fractions of 32767 these are 0.31, 0.61, 0.43 and 0.37. The third is below half way but
    // above 0.4, so it keeps the key held only because the step before pressed it. The order of
    // the rows therefore matters, and the gap stops a trigger resting near half way from
    // flickering.
    struct Step {
        Sint16 value;
        bool fire;
    } steps[] = {{10000, false}, {20000, true}, {14000, true}, {12000, false}};
    for (const Step& s : steps) {
        feed(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, s.value));
        world.step();
        EXPECT_EQ(input().getKey(keys::F), s.fire) << s.value;
    }
    // X attacks (the game's key E).
    feed(padButton(SDL_CONTROLLER_BUTTON_X, true));
    world.step();
    EXPECT_TRUE(input().getKey(keys::E));
    feed(padButton(SDL_CONTROLLER_BUTTON_X, false));
    world.step();
    EXPECT_FALSE(input().getKey(keys::E));
}

TEST_F(Pump, TouchesArePointersForTheInterface) {
    GameObject& canvas = world.create("Canvas");
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    GameObject& b = world.create("Button", &canvas);
    // Centred on the canvas, the button covers x = 540 to 740 and y = 310 to 410, so a touch at
    // (0.5, 0.5) lands in its middle at (640, 360).
    b.addComponent<RectTransform>().setSizeDelta({200.0f, 100.0f});
    b.addComponent<Image>();
    Button& button = b.addComponent<Button>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });
    world.step();
    const PumpResult r = feed(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    EXPECT_TRUE(r.touchSeen);
    // The press and the release are taken in by separate frames, as they would be for a real tap.
    world.step();
    feed(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    world.step();
    EXPECT_EQ(clicks, 1);
    // A touch outside, and an end without a start, do nothing.
    feed(finger(SDL_FINGERDOWN, 78, 0.05f, 0.05f));
    feed(finger(SDL_FINGERUP, 78, 0.05f, 0.05f));
    // This point is on the button, but finger 99 never went down, so its end must not count as a
    // click.
    feed(finger(SDL_FINGERUP, 99, 0.5f, 0.5f));
    world.step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Pump, LosingFocusLetsGoOfEverythingHeld) {
    // In this context the right trigger holds F, so the check below covers the gamepad too.
    input().setBaseContext("WeaponOut");
    feed(key(SDLK_w, true));
    feed(click(SDL_BUTTON_RIGHT, true, 10, 10));
    // A key, a mouse capture and a trigger are now held, and no release is fed for any of them.
    // The loss of focus alone has to let go of all three.
    feed(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    world.step();
    // These make sure that the inputs really were held, or the checks after the focus loss would
    // prove nothing.
    ASSERT_FLOAT_EQ(input().getAxisRaw("Vertical"), 1.0f);
    ASSERT_TRUE(input().getKey(keys::F));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    feed(e);
    world.step();
    EXPECT_FLOAT_EQ(input().getAxisRaw("Vertical"), 0.0f);
    EXPECT_FALSE(input().getKey(keys::F));
    EXPECT_EQ(pump.capture(), EventPump::Capture::None);
}

TEST_F(Pump, QuitAndResizeAreReported) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(feed(quit).quit);
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // For window size events SDL puts the width in data1 and the height in data2.
    resize.window.data1 = 2560;
    resize.window.data2 = 1440;
    EXPECT_TRUE(feed(resize).resized);
    // The pump takes the new size from the event without a call to setWindowSize. At 2560 x 1440
    // the scale is 2, so the right edge maps to 1280; with the old size the scale would still be
    // 1.
    EXPECT_NEAR(pump.toScreen(2560.0f, 0.0f).x, 1280.0f, 0.01f);
}

} // namespace
} // namespace engine::testing
