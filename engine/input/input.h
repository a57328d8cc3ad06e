// Named axes and buttons, and keys by code, read once per frame. The engine latches every
// source at the start of each frame, so a state is stable for the whole frame; a press that
// starts and ends between two frames is seen as pressed (and held) in the next frame and as
// released in the one after.
//
// Sources: the keyboard and mouse, a gamepad, the on-screen touch controls (touch_controls.h)
// and scripted input; the platform front end feeds raw states through the feed functions.
// Named axes and buttons come from the "input" section of content/settings.json (built-in
// defaults give "Horizontal", "Vertical", "Mouse X", "Mouse Y", "Jump" and "Run").
//
// The devices reach the named inputs through the controls table (controls_table.h, the
// "controls" section of the settings) of the context in force: a physical press goes to the
// row that binds it in that context and nowhere else, and its release to the same row, even
// when the context changed in between. A context change lets go of what the old context held
// (a key kept down stays spent until it is released); axes follow the held keys and sticks.
// Without a table the devices feed the keys of their own codes, as the axes' and buttons'
// key lists name them. Scripted input, the on-screen controls and virtualKey speak to the
// named inputs directly, whatever the table says. A mouse click on an interface element
// goes to the interface only; look motion comes from a captured mouse (mouseMotion), never
// from the pointer's moves. Raw axes
// add their sources and clamp to -1..1, except mouse axes, which are this frame's motion
// times their sensitivity. Smoothed axes move towards the raw value at their sensitivity and
// fall back at their gravity, in real time. Pointer input (mouse and touches) is passed on to
// the interface's event system. Depends on engine/ui (for the pointer hand-off).
#pragma once

#include "engine/core/engine.h"
#include "engine/input/controls_table.h"
#include "engine/input/key_code.h"
#include "engine/math/math.h"

#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <string_view>
#include <vector>

namespace engine {

class ButtonShortcut;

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

    // The controls table (a "controls" settings section); false, with log lines, when it has
    // no usable context. Without one the devices feed their own key codes.
    bool configureControls(const std::string& json, const std::string& source);
    const ControlsTable& controls() const { return controls_; }
    bool hasControls() const { return !controls_.empty(); }

    // The context of play: a base context that game code sets (on foot, in a car...) and
    // contexts pushed over it (a menu panel, a cut-scene); the last one pushed is in force.
    // Names missing from the table are logged and bind nothing.
    void setBaseContext(std::string_view name);
    const std::string& baseContext() const { return baseContext_; }
    int pushContext(std::string_view name); // a handle for popContext
    void popContext(int handle);
    // Keeps `name` pushed while `on`: pushes it once into `handle` (0 when not pushed) and pops it
    // when `on` goes false, so an owner can call it every time its state may have changed.
    void holdContext(int& handle, std::string_view name, bool on);
    const std::string& context() const;
    const ControlContext* currentContext() const;
    // The pointer should be free: the context is a menu's, or "FreePointer" is held (Alt).
    bool wantsFreePointer() const;
    // The context looks with the mouse (binds mouse motion).
    bool looksWithMouse() const;
    // The platform says whether the mouse is captured for looking; a captured mouse's
    // buttons go to the table, not to the interface.
    void setPointerCaptured(bool captured) { pointerCaptured_ = captured; }
    bool pointerCaptured() const { return pointerCaptured_; }

    // The button shortcuts switched on (input_components.h), for their one-key-one-button rule.
    std::vector<ButtonShortcut*>& shortcuts() { return shortcuts_; }

    // Platform feed. Repeated downs of a held key or button are ignored.
    void keyDown(int code);
    void keyUp(int code);
    void mouseMove(Vec2 position);
    void mouseMotion(Vec2 delta); // relative motion of a captured mouse
    void mouseButton(int button, bool down);
    void gamepadButton(int button, bool down);
    void gamepadAxis(int axis, float value);
    void mouseWheel(float steps); // positive away from the player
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
    // A scripted press of a physical input (a key, a mouse or gamepad button, half a stick)
    // through the controls table, as a player's finger makes it; a mouse button here never
    // clicks the interface.
    bool pressScriptedInput(int input, float hold);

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

    static constexpr int kPhysicalRelease = -2; // a ScriptedRelease of a physical input
    // The controls table's side (input_controls.cpp).
    struct Held {
        int context = -1; // index in the table; -1: the press went nowhere (spent)
        int row = -1;
        int sign = 0;
        int count = 0; // holders of the physical input (a finger, a script)
    };
    struct UiSource {
        Source source;
    };
    void physicalDown(int input);
    void physicalUp(int input);
    void applyRow(int context, int row, int sign, bool down);
    void releaseRouted();
    void onContextChanged();
    void controlsFrame();
    float tableAxis(std::size_t axis) const;
    float inputValue(int input) const;
    void halfAxes(int axis, float value);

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
    ControlsTable controls_;
    std::string baseContext_ = "OnFoot";
    std::vector<std::pair<int, std::string>> pushedContexts_;
    int nextContextHandle_ = 1;
    int contextIndex_ = -1;
    std::unordered_map<int, Held> held_;        // physical inputs held now
    std::array<float, 8> deviceAxes_{};         // the gamepad's axes, as the table reads them
    std::array<bool, 16> halfAxisDown_{};       // halves of axes pressed as buttons
    std::array<UiSource, 6> ui_{};                // the menu focus moves, by UiAction
    std::array<double, 6> uiRepeatAt_{};
    Vec2 pendingMotion_{0.0f}, frameMotion_{0.0f}; // captured mouse motion for the table
    std::array<bool, 7> mouseToUi_{};           // a mouse button's press went to the interface
    bool pointerCaptured_ = false;
    std::vector<ButtonShortcut*> shortcuts_;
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
