// SDL's events turned into the engine's input: keys by our key codes, the mouse as the pointer
// (mapped from the window into the game's screen, which is shown scaled to fit and centred),
// the wheel in notches, gamepads through SDL's game controller mapping (sticks and triggers
// as gamepad axes, buttons and the d-pad as joystick buttons), and touches as pointers for
// the on-screen controls; the input's controls table decides what each of them does.
// Mouse look: in the Hold look mode the pointer is captured while the right button is held,
// in the Captured mode always; in both only in a context that looks with the mouse and not
// while the context wants a free pointer (menus) or Alt is held. A captured mouse's motion,
// times the look sensitivity, is look motion; the look pad's drags move a virtual pointer.
// Window keys (F11 fullscreen, F3 overlay) are reported, not passed on.
#pragma once

#include "engine/core/engine.h"
#include "engine/math/math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

union SDL_Event;

namespace engine {

class InputSystem;

// SDL keycode to our key code; 0 for keys the game has no code for.
int keyCodeFromSdl(std::int32_t sdlKey);

struct PumpResult {
    bool quit = false;
    bool toggleFullscreen = false;
    bool toggleOverlay = false;
    bool resized = false;
    bool touchSeen = false;
};

class EventPump {
public:
    enum class Capture { None, RightButtonLook, Always, LookPad };
    enum class LookMode { Hold, Captured };

    explicit EventPump(Engine& engine);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // The window's size in window coordinates; positions are mapped through it.
    void setWindowSize(int width, int height);
    Vec2 toScreen(float windowX, float windowY) const;

    // Feeds one event into the input; accumulates what the window must do into result.
    void handle(const SDL_Event& event, PumpResult& result);
    // Takes every waiting SDL event, then captures or frees the mouse as the look mode and
    // the input's context ask.
    PumpResult pollAll();
    void updateCapture();

    // Everything held is let go (the window lost focus).
    void releaseAll();

    float lookSensitivity = 1.0f;
    LookMode lookMode = LookMode::Hold;
    Capture capture() const { return capture_; }
    // How capture is switched on the device (SDL relative mouse mode by default).
    std::function<void(bool)> setRelativeMouse;

private:
    void startCapture(Capture c, Vec2 at);
    void endCapture(Capture c);
    void gamepadAxis(int axis, float value);
    void gamepadButton(int button, bool down);
    int fingerIndex(std::int64_t finger, bool create);
    // Every gamepad button and axis let go (a pad was unplugged, the window lost focus).
    void releaseGamepad();
    // One handler per family of events.
    void onWindow(const SDL_Event& e, PumpResult& result);
    void onKey(const SDL_Event& e, PumpResult& result);
    void onMouseMotion(const SDL_Event& e);
    void onMouseButton(const SDL_Event& e);
    void onFinger(const SDL_Event& e, PumpResult& result);
    void onControllerDevice(const SDL_Event& e);
    void onControllerAxis(const SDL_Event& e);
    void onControllerButton(const SDL_Event& e);

    Engine& engine_;
    InputSystem& input_;
    int windowWidth_ = 0, windowHeight_ = 0;
    Capture capture_ = Capture::None;
    Vec2 virtualPointer_{0.0f};
    std::vector<int> heldKeys_;
    std::array<bool, 20> heldButtons_{};
    bool heldMouse_[3] = {false, false, false};
    bool focused_ = true;
    std::vector<std::int64_t> fingers_; // slot → SDL finger id
    std::vector<bool> fingerUsed_;
    std::unordered_map<std::int32_t, void*> controllers_; // instance id → SDL_GameController
};

} // namespace engine
