// Named axes and buttons, and keys by code, read once per frame. The engine latches every
// source at the start of each frame, so a state is stable for the whole frame; a press that
// starts and ends between two frames is seen as pressed (and held) in the next frame and as
// released in the one after.
//
// Sources: the keyboard and mouse, a gamepad, the on-screen touch controls (touch_controls.h)
// and scripted input; the platform front end feeds raw states through the feed functions.
// Named axes and buttons come from the "input" section of content/settings.json (built-in
// defaults give "Horizontal", "Vertical", "Mouse X", "Mouse Y", "Jump" and "Run"). Raw axes
// add their sources and clamp to -1..1, except mouse axes, which are this frame's motion
// times their sensitivity. Smoothed axes move towards the raw value at their sensitivity and
// fall back at their gravity, in real time. Pointer input (mouse and touches) is passed on to
// the interface's event system. Depends on engine/ui (for the pointer hand-off).
#pragma once

#include "engine/core/engine.h"
#include "engine/input/key_code.h"
#include "engine/math/math.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Ended };

struct AxisConfig {
    std::string name;
    std::vector<int> positive; // keys
    std::vector<int> negative;
    int mouseAxis = -1;   // 0 horizontal motion, 1 vertical motion
    int gamepadAxis = -1; // 0 left x, 1 left y, 2 right x, 3 right y, ...
    float sensitivity = 3.0f;
    float gravity = 3.0f;
    float dead = 0.001f;
    bool snap = true;
    bool invert = false;
};

struct ButtonConfig {
    std::string name;
    std::vector<int> keys;
};

class InputSystem final : public Subsystem {
public:
    explicit InputSystem(Engine& engine);
    int order() const override { return -100; }
    void beginFrame() override;
    void endOfFrame() override;

    // Replaces the axes and buttons with an "input" settings section (JSON text); entries
    // that do not parse are logged with their place and skipped. False when nothing usable.
    bool configure(const std::string& json, const std::string& source);
    void configureDefaults();
    const std::vector<AxisConfig>& axes() const { return axisConfig_; }
    const std::vector<ButtonConfig>& buttons() const { return buttonConfig_; }

    // Platform feed. Repeated downs of a held key or button are ignored.
    void keyDown(int code);
    void keyUp(int code);
    void mouseMove(Vec2 position);
    void mouseMotion(Vec2 delta); // relative motion of a captured mouse
    void mouseButton(int button, bool down);
    void gamepadButton(int button, bool down);
    void gamepadAxis(int axis, float value);
    void touch(int finger, TouchPhase phase, Vec2 position);

    // On-screen controls: an axis value held until changed, a per-frame axis motion, and
    // buttons and keys held by a control.
    void setVirtualAxis(std::string_view axis, float value);
    void addVirtualAxisDelta(std::string_view axis, float delta);
    void virtualButton(std::string_view button, bool down);
    void virtualKey(int code, bool down);

    // Scripted input: an axis value held until set again (NaN clears it), and a press of a
    // button or key seen in the frame it is made, released after `hold` seconds of real
    // time (0: in the next frame).
    void setScriptedAxis(std::string_view axis, float value);
    bool pressScriptedButton(std::string_view button, float hold);
    bool pressScriptedKey(int code, float hold);

    // Queries.
    float getAxisRaw(std::string_view axis) const;
    float getAxis(std::string_view axis) const;
    bool getButton(std::string_view button) const;
    bool getButtonDown(std::string_view button) const;
    bool getButtonUp(std::string_view button) const;
    bool getKey(int code) const;
    bool getKeyDown(int code) const;
    bool getKeyUp(int code) const;
    Vec2 mousePosition() const { return mousePosition_; }
    Vec2 mouseDelta() const { return frameMouseDelta_; }
    bool hasAxis(std::string_view axis) const { return findAxis(axis) >= 0; }
    bool hasButton(std::string_view button) const { return findButton(button) >= 0; }

private:
    struct Source { // one way of holding a key or a button, counted
        int holders = 0;
        int downs = 0;
        int ups = 0;
        void press() {
            if (holders++ == 0)
                ++downs;
        }
        void release() {
            if (holders > 0 && --holders == 0)
                ++ups;
        }
    };
    struct Latch {
        bool held = false, pressed = false, released = false;
        void update(bool raw, bool sawDown, bool sawUp);
    };
    struct ButtonState {
        Source virt; // touch controls and scripts
        Latch latch;
    };
    struct AxisState {
        float virtualValue = 0.0f;
        float pendingDelta = 0.0f;
        float frameDelta = 0.0f;
        float scripted = 0.0f;
        bool hasScripted = false;
        float smoothed = 0.0f;
    };
    struct ScriptedRelease {
        int button; // index, or -1 for a key
        int key;
        double releaseAt; // real time
        std::uint64_t frame;
    };

    int findAxis(std::string_view name) const;
    int findButton(std::string_view name) const;
    void warnUnknown(std::string_view kind, std::string_view name) const;
    float rawValue(std::size_t axis) const;
    void rebuildStates();
    void releaseScripted();

    Engine& engine_;
    std::vector<AxisConfig> axisConfig_;
    std::vector<ButtonConfig> buttonConfig_;
    std::vector<AxisState> axes_;
    std::vector<ButtonState> buttons_;
    std::array<Source, keys::Count> keySources_{};
    std::array<bool, keys::Count> deviceHeld_{};
    std::array<Latch, keys::Count> keyLatch_{};
    // The keys whose source or latch is not at rest, the only ones a frame's latch visits; a
    // key leaves the list once both are idle again.
    std::vector<int> liveKeys_;
    std::array<bool, keys::Count> keyLive_{};
    void noteKey(int code) {
        if (!keyLive_[static_cast<std::size_t>(code)]) {
            keyLive_[static_cast<std::size_t>(code)] = true;
            liveKeys_.push_back(code);
        }
    }
    std::array<float, 8> gamepadAxes_{};
    Vec2 mousePosition_{0.0f};
    Vec2 pendingMouseDelta_{0.0f};
    Vec2 frameMouseDelta_{0.0f};
    bool mouseKnown_ = false;
    std::vector<ScriptedRelease> scriptedReleases_;
    std::uint64_t latchedFrame_ = ~0ull;
    bool inFrame_ = false; // between beginFrame and the end of the same frame
    bool latchedThisFrame() const;
    mutable std::vector<std::string> warned_;
};

// The running engine's input, as game code reads it.
class Input {
public:
    static float getAxisRaw(std::string_view axis);
    static float getAxis(std::string_view axis);
    static bool getButton(std::string_view button);
    static bool getButtonDown(std::string_view button);
    static bool getButtonUp(std::string_view button);
    static bool getKey(int code);
    static bool getKeyDown(int code);
    static bool getKeyUp(int code);
    static Vec2 mousePosition();
    static InputSystem& system();
};

} // namespace engine
