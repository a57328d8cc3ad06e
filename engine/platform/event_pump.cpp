/*
 * Drains SDL's event queue into the InputSystem and collects what the window itself must act on in
 * a PumpResult. pollAll() sends each event through handle() to a handler for its family, then lets
 * updateCapture() settle the mouse capture once all of them are in. Keys, mouse buttons and
 * gamepad buttons are remembered while down, so that releaseAll() can let them go when the focus
 * is lost. One capture state is shared by the look modes and the look pad, and it decides whether
 * mouse motion becomes look motion, a virtual pointer or a plain pointer position.
 */
#include "engine/platform/event_pump.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/input/touch_controls.h"
#include "engine/render/gpu_device.h"
#include "engine/ui/ui_system.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

namespace {

// Gamepad axes as the input configuration numbers them.
constexpr int kLeftX = 0, kLeftY = 1, kRightX = 2, kRightY = 3, kLeftTrigger = 4, kRightTrigger = 5,
              kDpadX = 6, kDpadY = 7;

// Maps SDL's button names to the joystick button numbers of the input. Buttons without a number
// give -1, which gamepadButton() drops.
int buttonIndex(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return 0;
    case SDL_CONTROLLER_BUTTON_B:
        return 1;
    case SDL_CONTROLLER_BUTTON_X:
        return 2;
    case SDL_CONTROLLER_BUTTON_Y:
        return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return 5;
    case SDL_CONTROLLER_BUTTON_BACK:
        return 6;
    case SDL_CONTROLLER_BUTTON_START:
        return 7;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return 8;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return 9;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return 12;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return 13;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return 14;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return 15;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return 16;
    default:
        return -1;
    }
}

} // namespace

int keyCodeFromSdl(std::int32_t k) {
    // Printable ASCII keeps its value, with capitals folded to lower case: 'A' (65) becomes 'a'
    // (97). Delete is 127 in SDL, just outside this range, and is handled in the switch.
    if (k >= 32 && k < 127) {
        if (k >= 'A' && k <= 'Z')
            return k - 'A' + 'a';
        return k;
    }
    switch (k) {
    case SDLK_BACKSPACE:
        return keys::Backspace;
    case SDLK_TAB:
        return keys::Tab;
    case SDLK_RETURN:
        return keys::Return;
    case SDLK_ESCAPE:
        return keys::Escape;
    case SDLK_DELETE:
        return keys::Delete;
    case SDLK_UP:
        return keys::UpArrow;
    case SDLK_DOWN:
        return keys::DownArrow;
    case SDLK_RIGHT:
        return keys::RightArrow;
    case SDLK_LEFT:
        return keys::LeftArrow;
    case SDLK_INSERT:
        return 277;
    case SDLK_HOME:
        return 278;
    case SDLK_END:
        return 279;
    case SDLK_PAGEUP:
        return 280;
    case SDLK_PAGEDOWN:
        return 281;
    case SDLK_KP_PERIOD:
        return 266;
    case SDLK_KP_DIVIDE:
        return 267;
    case SDLK_KP_MULTIPLY:
        return 268;
    case SDLK_KP_MINUS:
        return 269;
    case SDLK_KP_PLUS:
        return 270;
    case SDLK_KP_ENTER:
        return 271;
    case SDLK_KP_EQUALS:
        return 272;
    case SDLK_CAPSLOCK:
        return 301;
    case SDLK_RSHIFT:
        return keys::RightShift;
    case SDLK_LSHIFT:
        return keys::LeftShift;
    case SDLK_RCTRL:
        return keys::RightControl;
    case SDLK_LCTRL:
        return keys::LeftControl;
    case SDLK_RALT:
        return keys::RightAlt;
    case SDLK_LALT:
        return keys::LeftAlt;
    default:
        break;
    }
    // SDL numbers F1 to F12 in one run, so the offset carries over; this relies on our codes being
    // consecutive too.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return keys::F1 + (k - SDLK_F1);
    // Keypad 3 gives 257 + 2 = 259. SDL places keypad 0 after 9, not before 1, so it cannot join
    // this run and gets its own test.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return 257 + (k - SDLK_KP_1);
    if (k == SDLK_KP_0)
        return 256;
    return 0;
}

EventPump::EventPump(Engine& engine) : engine_(engine), input_(engine.subsystem<InputSystem>()) {
    // Until setWindowSize() is called, the window is taken to be as large as the game's screen.
    windowWidth_ = engine.screenWidth();
    windowHeight_ = engine.screenHeight();
    // Held in a replaceable function, so capture can work without SDL's mouse mode; an empty
    // function is allowed and skipped.
    setRelativeMouse = [](bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); };
}

EventPump::~EventPump() {
    for (auto& [id, pad] : controllers_)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
}

void EventPump::setWindowSize(int width, int height) {
    // At least 1 in each direction, so the viewport is never fitted into an empty or negative
    // window.
    windowWidth_ = std::max(1, width);
    windowHeight_ = std::max(1, height);
}

Vec2 EventPump::toScreen(float windowX, float windowY) const {
    const int sw = engine_.screenWidth(), sh = engine_.screenHeight();
    const Viewport v = fitViewport(sw, sh, windowWidth_, windowHeight_);
    // With no visible viewport there is nothing to scale by, and the divisions below would be by
    // zero; just the y axis is flipped.
    if (v.width <= 0 || v.height <= 0)
        return {windowX, static_cast<float>(sh) - windowY};
    // Window coordinates grow downwards; the game's screen has its origin at the bottom-left.
    const float fromBottom = static_cast<float>(windowHeight_) - windowY;
    // Takes off the viewport's margin, then scales. With a 1280x720 screen shown 1600x900 at (0,
    // 50) in a 1600x1000 window, the point (400, 275) is 725 from the bottom and maps to (320,
    // 540).
    return {(windowX - static_cast<float>(v.x)) * static_cast<float>(sw) / static_cast<float>(v.width),
            (fromBottom - static_cast<float>(v.y)) * static_cast<float>(sh) / static_cast<float>(v.height)};
}

void EventPump::startCapture(Capture c, Vec2 at) {
    // The first capture wins: another one cannot take over until endCapture() has ended it.
    if (capture_ != Capture::None)
        return;
    capture_ = c;
    virtualPointer_ = at;
    // A look pad drag still works through the pointer, so the input is not told that the pointer
    // is captured, though the device is in relative mode.
    input_.setPointerCaptured(c != Capture::LookPad);
    if (setRelativeMouse)
        setRelativeMouse(true);
}

void EventPump::endCapture(Capture c) {
    // Callers may end a kind of capture without checking that it is active; a capture of another
    // kind is left alone.
    if (capture_ != c)
        return;
    capture_ = Capture::None;
    input_.setPointerCaptured(false);
    if (setRelativeMouse)
        setRelativeMouse(false);
}

void EventPump::updateCapture() {
    const bool mayLook = focused_ && input_.looksWithMouse() && !input_.wantsFreePointer();
    if (!mayLook) {
        // A look pad drag is not tied to the mouse look context, so it goes on until the left
        // button is released.
        if (capture_ == Capture::Always || capture_ == Capture::RightButtonLook)
            endCapture(capture_);
        return;
    }
    // In the Hold mode capture starts at the press of the right button, not here. A capture ended
    // above therefore needs a new press, even if the button is still down.
    if (lookMode == LookMode::Captured && capture_ == Capture::None)
        startCapture(Capture::Always, {});
    else if (lookMode == LookMode::Hold && capture_ == Capture::Always)
        endCapture(Capture::Always);
}

void EventPump::gamepadAxis(int axis, float value) {
    input_.gamepadAxis(axis, value);
}

void EventPump::gamepadButton(int button, bool down) {
    // Takes in the -1 of buttonIndex() as well as numbers beyond the held array.
    if (button < 0 || button >= static_cast<int>(heldButtons_.size()))
        return;
    heldButtons_[static_cast<std::size_t>(button)] = down;
    input_.gamepadButton(button, down);
}

// Gives each finger a small, steady index in place of SDL's id. Slots are reused but not moved:
// with fingers 7 and 9 in slots 0 and 1, lifting 7 leaves 9 at 1, and the next finger gets 0.
int EventPump::fingerIndex(std::int64_t finger, bool create) {
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (fingerUsed_[i] && fingers_[i] == finger)
            return static_cast<int>(i);
    // A motion or release of a finger whose press was not seen must not take up a slot.
    if (!create)
        return -1;
    for (std::size_t i = 0; i < fingers_.size(); ++i)
        if (!fingerUsed_[i]) {
            fingers_[i] = finger;
            fingerUsed_[i] = true;
            return static_cast<int>(i);
        }
    fingers_.push_back(finger);
    fingerUsed_.push_back(true);
    return static_cast<int>(fingers_.size() - 1);
}

// Held buttons are not recorded per pad, so this lets go of what any pad holds. Axes are not
// remembered at all, so all eight, the d-pad's two included, are set to zero.
void EventPump::releaseGamepad() {
    for (std::size_t b = 0; b < heldButtons_.size(); ++b)
        if (heldButtons_[b])
            gamepadButton(static_cast<int>(b), false);
    for (int a = 0; a < 8; ++a)
        input_.gamepadAxis(a, 0.0f);
}

void EventPump::releaseAll() {
    for (int k : heldKeys_)
        input_.keyUp(k);
    heldKeys_.clear();
    // The flag is cleared along with the release sent, so a late button-up from SDL is not
    // reported twice by onMouseButton().
    for (int b = 0; b < 3; ++b)
        if (heldMouse_[b]) {
            heldMouse_[b] = false;
            input_.mouseButton(b, false);
        }
    releaseGamepad();
    if (capture_ != Capture::None)
        endCapture(capture_);
}

void EventPump::handle(const SDL_Event& e, PumpResult& result) {
    switch (e.type) {
    case SDL_QUIT:
        result.quit = true;
        break;
    case SDL_WINDOWEVENT:
        onWindow(e, result);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        onKey(e, result);
        break;
    case SDL_MOUSEMOTION:
        onMouseMotion(e);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        onMouseButton(e);
        break;
    case SDL_MOUSEWHEEL:
        // SDL also makes mouse events out of touches; they are skipped here and in the mouse
        // handlers, since onFinger() already delivers those touches. A flipped wheel reports its
        // direction reversed, which the minus sign undoes.
        if (e.wheel.which != SDL_TOUCH_MOUSEID && e.wheel.y != 0)
            input_.mouseWheel(static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y
                                                                                              : e.wheel.y));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        onFinger(e, result);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        onControllerDevice(e);
        break;
    case SDL_CONTROLLERAXISMOTION:
        onControllerAxis(e);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        onControllerButton(e);
        break;
    default:
        break;
    }
}

void EventPump::onWindow(const SDL_Event& e, PumpResult& result) {
    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        setWindowSize(e.window.data1, e.window.data2);
        result.resized = true;
    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        // Releases that happen while another window has the focus may not reach us, and keys would
        // stay stuck down. With focused_ false, updateCapture() does not capture the mouse again.
        releaseAll();
    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused_ = true;
    }
}

void EventPump::onKey(const SDL_Event& e, PumpResult& result) {
    const bool down = e.type == SDL_KEYDOWN;
    const SDL_Keycode sym = e.key.keysym.sym;
    // Presses only: a Return pressed without Alt but released with it must still reach the input
    // as a key-up. Repeats are swallowed too, but do not toggle again.
    if (down && (sym == SDLK_F11 || (sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
        if (!e.key.repeat)
            result.toggleFullscreen = true;
        return;
    }
    if (sym == SDLK_F3) {
        if (down && !e.key.repeat)
            result.toggleOverlay = true;
        return;
    }
    // The input gets one keyDown per press; SDL's repeats while a key is held stop here.
    if (e.key.repeat)
        return;
    const int code = keyCodeFromSdl(sym);
    if (code <= 0)
        return;
    if (down) {
        // Each code is listed once, so releaseAll() sends a single keyUp for it.
        if (std::find(heldKeys_.begin(), heldKeys_.end(), code) == heldKeys_.end())
            heldKeys_.push_back(code);
        input_.keyDown(code);
    } else {
        heldKeys_.erase(std::remove(heldKeys_.begin(), heldKeys_.end(), code), heldKeys_.end());
        input_.keyUp(code);
    }
}

void EventPump::onMouseMotion(const SDL_Event& e) {
    if (e.motion.which == SDL_TOUCH_MOUSEID)
        return;
    // Window motion to screen motion: the screen is shown scaled by the viewport.
    const Viewport v =
        fitViewport(engine_.screenWidth(), engine_.screenHeight(), windowWidth_, windowHeight_);
    // One factor serves both axes, as the screen is scaled evenly. With a 1280 wide screen shown
    // 1920 wide it is 2/3, so a motion of (30, 15) becomes (20, -10), y turned to point up.
    const float scale =
        v.width > 0 ? static_cast<float>(engine_.screenWidth()) / static_cast<float>(v.width) : 1.0f;
    const Vec2 motion(static_cast<float>(e.motion.xrel) * scale, -static_cast<float>(e.motion.yrel) * scale);
    // While captured, the relative motion is used, because the window position means nothing in
    // relative mouse mode.
    if (capture_ == Capture::RightButtonLook || capture_ == Capture::Always) {
        input_.mouseMotion(motion * lookSensitivity);
    } else if (capture_ == Capture::LookPad) {
        // The drag goes on from where it began and is not held to the window's edges, so a long
        // look does not run out of room.
        virtualPointer_ += motion * lookSensitivity;
        input_.mouseMove(virtualPointer_);
    } else {
        input_.mouseMove(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
    }
}

void EventPump::onMouseButton(const SDL_Event& e) {
    if (e.button.which == SDL_TOUCH_MOUSEID)
        return;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    int button = -1;
    if (e.button.button == SDL_BUTTON_LEFT)
        button = 0;
    else if (e.button.button == SDL_BUTTON_RIGHT)
        button = 1;
    else if (e.button.button == SDL_BUTTON_MIDDLE)
        button = 2;
    if (button < 0)
        return;
    const bool captured = capture_ == Capture::Always || capture_ == Capture::RightButtonLook;
    // The pointer is moved before the button is reported, so the click lands where it was made.
    // During a look pad drag the virtual pointer stays in charge, and a captured mouse has no
    // position to give.
    if (button == 0 && capture_ != Capture::LookPad && !captured) {
        const Vec2 at = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        input_.mouseMove(at);
        if (down && capture_ == Capture::None) {
            auto hit = engine_.subsystem<UiSystem>().raycast(at);
            // The hit object may be a child of the look pad, so its parents are searched as well.
            if (hit && hit->object && hit->object->getComponentInParent<TouchLookPad>())
                startCapture(Capture::LookPad, at);
        }
    }
    // Reports changes only. A release that releaseAll() has already sent finds the flag cleared
    // and is dropped.
    if (heldMouse_[button] != down) {
        heldMouse_[button] = down;
        input_.mouseButton(button, down);
    }
    // Both this start and the ends below follow the button report, so the left button's release
    // still comes at the virtual pointer's last position. endCapture() ignores the call if its
    // kind of capture is not active.
    if (button == 1 && down && lookMode == LookMode::Hold && input_.looksWithMouse() && !input_.wantsFreePointer())
        startCapture(Capture::RightButtonLook, {});
    else if (button == 1)
        endCapture(Capture::RightButtonLook);
    else if (button == 0 && !down)
        endCapture(Capture::LookPad);
}

void EventPump::onFinger(const SDL_Event& e, PumpResult& result) {
    result.touchSeen = true;
    // SDL gives finger positions as fractions of the window: x = 0.5 in an 800 wide window is 400.
    const Vec2 at = toScreen(e.tfinger.x * static_cast<float>(windowWidth_),
                             e.tfinger.y * static_cast<float>(windowHeight_));
    const int finger = fingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
    if (finger < 0)
        return;
    if (e.type == SDL_FINGERDOWN) {
        input_.touch(finger, TouchPhase::Began, at);
    } else if (e.type == SDL_FINGERMOTION) {
        input_.touch(finger, TouchPhase::Moved, at);
    } else {
        input_.touch(finger, TouchPhase::Ended, at);
        // Freed after the Ended report, so the index still belongs to this finger when the input
        // hears of it.
        fingerUsed_[static_cast<std::size_t>(finger)] = false;
    }
}

void EventPump::onControllerDevice(const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added device `which` is a device index, which can change; for a removed one it is
        // the instance id. The map is therefore keyed by the instance id asked of the opened pad.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            // SDL counts the opens of a pad. If it is already in the map, the extra open is given
            // back, so the one close later on really closes it.
            if (!controllers_.emplace(id, pad).second)
                SDL_GameControllerClose(pad);
        }
        return;
    }
    if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        controllers_.erase(it);
        // An unplugged pad sends no more releases, so its buttons and sticks would stay as they
        // were.
        releaseGamepad();
    }
}

void EventPump::onControllerAxis(const SDL_Event& e) {
    // SDL's axes run from -32768 to 32767, so the lowest value comes out just below -1 and is
    // clamped.
    const float raw = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
    switch (e.caxis.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        gamepadAxis(kLeftX, raw);
        break;
    case SDL_CONTROLLER_AXIS_LEFTY:
        gamepadAxis(kLeftY, -raw); // SDL's y grows downwards; "Vertical" is up
        break;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        gamepadAxis(kRightX, raw);
        break;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        gamepadAxis(kRightY, -raw);
        break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        gamepadAxis(kLeftTrigger, std::max(0.0f, raw));
        break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        gamepadAxis(kRightTrigger, std::max(0.0f, raw));
        break;
    default:
        break;
    }
}

void EventPump::onControllerButton(const SDL_Event& e) {
    const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    const Uint8 b = e.cbutton.button;
    gamepadButton(buttonIndex(b), down);
    if (b != SDL_CONTROLLER_BUTTON_DPAD_LEFT && b != SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
        b != SDL_CONTROLLER_BUTTON_DPAD_UP && b != SDL_CONTROLLER_BUTTON_DPAD_DOWN)
        return;
    // The d-pad is also two axes (for axes that name them); the pad's own state says which
    // directions are held now.
    SDL_GameController* pad = nullptr;
    if (auto it = controllers_.find(e.cbutton.which); it != controllers_.end())
        pad = static_cast<SDL_GameController*>(it->second);
    // The button of this event counts as the event says; the other directions are asked of the
    // pad. If the pad is not in the map, they count as not held.
    auto held = [&](SDL_GameControllerButton which) {
        if (which == b)
            return down;
        return pad && SDL_GameControllerGetButton(pad, which) != 0;
    };
    // Opposite directions cancel out: right alone is 1, left alone is -1, both together are 0.
    gamepadAxis(kDpadX, (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ? 1.0f : 0.0f) -
                            (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT) ? 1.0f : 0.0f));
    gamepadAxis(kDpadY, (held(SDL_CONTROLLER_BUTTON_DPAD_UP) ? 1.0f : 0.0f) -
                            (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) ? 1.0f : 0.0f));
}

PumpResult EventPump::pollAll() {
    PumpResult result;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e, result);
    // Comes after the whole queue, so a focus change or button in the same batch is already taken
    // into account.
    updateCapture();
    return result;
}

} // namespace engine
