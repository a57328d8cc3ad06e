/*
 * Turns raw device, on-screen and scripted input into named axes, named buttons and keys whose
 * latched state holds for one frame. Feed calls count presses in sources or add up motion;
 * beginFrame then releases scripted presses that are due, runs the controls table, latches buttons
 * and keys, and smooths the axes. With a controls table in place, device input is routed through
 * it; without one, devices drive the key sources that the axis and button key lists read. Scripted
 * presses made inside a frame write straight into the latches, so inFrame_ and latchedFrame_ must
 * be kept current by beginFrame and endOfFrame.
 */
#include "engine/input/input.h"

#include "engine/core/json_internal.h"
#include "engine/core/log.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

using json = nlohmann::json;

// A tap that starts and ends between two latches arrives as raw false, sawDown true, sawUp true:
// the first update gives pressed and held, the next sees held fall and gives released. A held
// input let go and pressed again between latches reports pressed and released together while held
// stays true.
void InputSystem::Latch::update(bool raw, bool sawDown, bool sawUp) {
    const bool was = held;
    const bool now = raw || sawDown;
    // sawDown counts even when the input was already held, so a second key of the same button
    // gives a new press while the first is still down.
    pressed = sawDown || (now && !was);
    released = (was && !now) || (was && sawDown && sawUp);
    held = now;
}

// The named inputs are set up before the controls section is read, and a section with no usable
// entry falls back to the defaults rather than leaving both lists empty.
InputSystem::InputSystem(Engine& engine) : engine_(engine) {
    scriptedReleases_.reserve(8);
    if (auto section = engine_.settings().sectionJson("input")) {
        if (!configure(*section, "content/settings.json")) {
            Log::warning("content/settings.json: input: no usable axes or buttons; using the built-in ones");
            configureDefaults();
        }
    } else {
        configureDefaults();
    }
    if (auto section = engine_.settings().sectionJson("controls"))
        configureControls(*section, "content/settings.json");
}

void InputSystem::configureDefaults() {
    axisConfig_.clear();
    buttonConfig_.clear();
    AxisConfig h;
    h.name = "Horizontal";
    h.positive = {keys::D, keys::RightArrow};
    h.negative = {keys::A, keys::LeftArrow};
    h.gamepadAxis = 0;
    h.dead = 0.19f;
    // Vertical starts as a copy, so it shares the 0.19 dead zone and the default sensitivity,
    // gravity and snap; a change to h above this line reaches both axes.
    AxisConfig v = h;
    v.name = "Vertical";
    v.positive = {keys::W, keys::UpArrow};
    v.negative = {keys::S, keys::DownArrow};
    v.gamepadAxis = 1;
    AxisConfig mx;
    mx.name = "Mouse X";
    mx.mouseAxis = 0;
    // Scales motion rather than speed: 50 units of motion in a frame read as 5.0. Gravity has no
    // effect on a mouse axis, because beginFrame takes its value without smoothing.
    mx.sensitivity = 0.1f;
    mx.gravity = 0.0f;
    AxisConfig my = mx;
    my.name = "Mouse Y";
    my.mouseAxis = 1;
    axisConfig_ = {h, v, mx, my};
    buttonConfig_ = {{"Jump", {keys::Space, keys::JoystickButton0}},
                     {"Run", {keys::LeftShift, keys::JoystickButton0 + 1}}};
    rebuildStates();
}

namespace {
// Appends the parsed keys to out and stops at the first bad one, so out may be partly filled on
// false; callers then drop the whole entry. Null, which the callers pass for a missing field, is a
// valid empty list.
bool readKeys(const json& v, const std::string& where, std::vector<int>& out) {
    if (v.is_null())
        return true;
    // A lone value is treated as a list of one, so "space" and ["space"] take the same path.
    const json list = v.is_array() ? v : json::array({v});
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::optional<int> k;
        // An integer goes to parseKey as its decimal text; a fraction, a boolean or an object
        // leaves k empty and is reported below.
        if (list[i].is_string())
            k = parseKey(list[i].get<std::string>());
        else if (list[i].is_number_integer())
            k = parseKey(std::to_string(list[i].get<long long>()));
        if (!k) {
            Log::error(where + "[" + std::to_string(i) + "]: unknown key " + json_util::shortText(list[i]));
            return false;
        }
        out.push_back(*k);
    }
    return true;
}

// A missing field is a success that leaves out at the default its config struct gave it; a field
// of the wrong type is logged and fails the entry.
template <class T> bool readNumber(const json& obj, const char* key, const std::string& where, T& out) {
    if (!obj.contains(key))
        return true;
    // Indexing a const json object needs the key to exist, so the contains test above has to come
    // first.
    const json& v = obj[key];
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) {
            Log::error(where + "." + key + ": expected true or false, found " + json_util::shortText(v));
            return false;
        }
        out = v.get<bool>();
    } else {
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            Log::error(where + "." + key + ": expected a number, found " + json_util::shortText(v));
            return false;
        }
        // For an int field a fractional number is cut towards zero: 1.7 is read as 1.
        out = v.get<T>();
    }
    return true;
}
} // namespace

// Builds both lists on the side and swaps them in at the end, so a false return leaves the current
// axes, buttons and their states as they were.
bool InputSystem::configure(const std::string& text, const std::string& source) {
    json doc;
    std::string why;
    if (!json_util::parseText(text, doc, why)) {
        Log::error(source + ": input: not valid JSON: " + why);
        return false;
    }
    if (!doc.is_object()) {
        Log::error(source + ": input: expected an object with \"axes\" and \"buttons\"");
        return false;
    }
    std::vector<AxisConfig> axes;
    std::vector<ButtonConfig> buttons;
    if (doc.contains("axes") && doc["axes"].is_array()) {
        const json& list = doc["axes"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = source + ": input.axes[" + std::to_string(i) + "]";
            const json& a = list[i];
            if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
                Log::error(where + ": an axis needs a \"name\"");
                continue;
            }
            AxisConfig c;
            c.name = a["name"].get<std::string>();
            // The chain stops at the first failing field, so one axis logs at most one field error
            // at a time.
            bool ok = readKeys(a.value("positive", json()), where + ".positive", c.positive) &&
                      readKeys(a.value("negative", json()), where + ".negative", c.negative) &&
                      readNumber(a, "mouseAxis", where, c.mouseAxis) &&
                      readNumber(a, "gamepadAxis", where, c.gamepadAxis) &&
                      readNumber(a, "sensitivity", where, c.sensitivity) &&
                      readNumber(a, "gravity", where, c.gravity) && readNumber(a, "dead", where, c.dead) &&
                      readNumber(a, "snap", where, c.snap) && readNumber(a, "invert", where, c.invert);
            // Just the upper bounds are tested: a negative index passes and means that the axis
            // has no such source, as the default -1 does.
            if (ok && (c.mouseAxis > 1 || c.gamepadAxis >= static_cast<int>(gamepadAxes_.size()))) {
                Log::error(where + ": mouseAxis is 0 or 1 and gamepadAxis 0 to 7");
                ok = false;
            }
            if (ok)
                axes.push_back(std::move(c));
        }
    }
    if (doc.contains("buttons") && doc["buttons"].is_array()) {
        const json& list = doc["buttons"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = source + ": input.buttons[" + std::to_string(i) + "]";
            const json& b = list[i];
            if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
                Log::error(where + ": a button needs a \"name\"");
                continue;
            }
            ButtonConfig c;
            c.name = b["name"].get<std::string>();
            if (readKeys(b.value("keys", json()), where + ".keys", c.keys))
                buttons.push_back(std::move(c));
        }
    }
    // One usable list is enough. The other is then replaced by an empty one, not filled from the
    // defaults: a section with buttons alone leaves no axes.
    if (axes.empty() && buttons.empty())
        return false;
    axisConfig_ = std::move(axes);
    buttonConfig_ = std::move(buttons);
    rebuildStates();
    return true;
}

// States are matched to configs by index, so this must follow each change of the config lists. It
// also clears virtual and scripted axis values and button holders; key sources and key latches are
// kept.
void InputSystem::rebuildStates() {
    axes_.assign(axisConfig_.size(), AxisState());
    buttons_.assign(buttonConfig_.size(), ButtonState());
}

// Exact, case-sensitive match; when two entries share a name, the first one answers.
int InputSystem::findAxis(std::string_view name) const {
    for (std::size_t i = 0; i < axisConfig_.size(); ++i)
        if (axisConfig_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int InputSystem::findButton(std::string_view name) const {
    for (std::size_t i = 0; i < buttonConfig_.size(); ++i)
        if (buttonConfig_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Queries may run each frame, so a name is logged once per kind and remembered in warned_, which
// is mutable because the queries are const.
void InputSystem::warnUnknown(std::string_view kind, std::string_view name) const {
    std::string key = std::string(kind) + ":" + std::string(name);
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end())
        return;
    warned_.push_back(key);
    Log::warning("input: no " + std::string(kind) + " named \"" + std::string(name) + "\"");
}

// Lets go of scripted presses that have been shown for a frame and whose hold time is over. It
// runs before the latches in beginFrame, so the release is seen in that same frame.
void InputSystem::releaseScripted() {
    const double now = engine_.time().realtime;
    const std::uint64_t frame = engine_.time().frameCount;
    for (std::size_t i = 0; i < scriptedReleases_.size();) {
        const ScriptedRelease& r = scriptedReleases_[i];
        // Both tests are needed: a hold of 0 is due at once by the clock, but a press shown in
        // frame 10 may not go before frame 11. The tiny tolerance keeps rounding from delaying a
        // release by a frame.
        if (frame > r.frame && now + 1e-9 >= r.releaseAt) {
            // An index beyond the current buttons, possible after a reconfigure to a shorter list,
            // releases nothing and is just dropped. The kPhysicalRelease test must precede the
            // general negative test, which handles plain keys.
            if (r.button >= 0 && r.button < static_cast<int>(buttons_.size()))
                buttons_[static_cast<std::size_t>(r.button)].virt.release();
            else if (r.button == kPhysicalRelease)
                physicalUp(r.key);
            else if (r.button < 0)
                keySources_[static_cast<std::size_t>(r.key)].release();
            // Erasing moves the next entry into slot i, so i advances only in the other branch.
            scriptedReleases_.erase(scriptedReleases_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// From here until the next beginFrame a scripted press is left for the next latch instead of being
// written into the one just used.
void InputSystem::endOfFrame() { inFrame_ = false; }

// The frame number guards the case where the clock has moved on but beginFrame has not yet latched
// the new frame.
bool InputSystem::latchedThisFrame() const { return inFrame_ && latchedFrame_ == engine_.time().frameCount; }

// The order matters: releases and the controls table feed the sources, buttons read the key
// sources before the key loop clears their counts, and axes read the key latches that loop has
// just updated.
void InputSystem::beginFrame() {
    latchedFrame_ = engine_.time().frameCount;
    inFrame_ = true;
    releaseScripted();
    controlsFrame();
    for (std::size_t b = 0; b < buttons_.size(); ++b) {
        ButtonState& s = buttons_[b];
        // A button merges its own source with those of its keys. Letting go of one of two held
        // keys sets up but leaves raw true, so the button is not reported released until the last
        // holder goes.
        bool raw = s.virt.holders > 0, down = s.virt.downs > 0, up = s.virt.ups > 0;
        for (int k : buttonConfig_[b].keys) {
            const Source& ks = keySources_[static_cast<std::size_t>(k)];
            raw = raw || ks.holders > 0;
            down = down || ks.downs > 0;
            up = up || ks.ups > 0;
        }
        s.latch.update(raw, down, up);
        // The down and up counts belong to one latch and are cleared; holders stays, since it says
        // who is still pressing.
        s.virt.downs = s.virt.ups = 0;
    }
    for (std::size_t k = 0; k < keySources_.size(); ++k) {
        Source& s = keySources_[k];
        keyLatch_[k].update(s.holders > 0, s.downs > 0, s.ups > 0);
        s.downs = s.ups = 0;
    }
    // Motion is moved out of the pending sum, so what arrives during this frame counts in the next
    // one and reads within the frame agree.
    frameMouseDelta_ = pendingMouseDelta_;
    pendingMouseDelta_ = Vec2(0.0f);
    const float dt = engine_.time().unscaledDeltaTime;
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        AxisState& a = axes_[i];
        a.frameDelta = a.pendingDelta;
        a.pendingDelta = 0.0f;
        const AxisConfig& c = axisConfig_[i];
        const float target = rawValue(i);
        // A mouse axis is already a per-frame amount, so smoothing would smear one movement over
        // several frames.
        if (c.mouseAxis >= 0) {
            a.smoothed = target;
        } else if (target == 0.0f) {
            // With gravity 3 at 60 frames per second the value falls by 0.05 a frame, from 1 to 0
            // in 20 frames. Unscaled time keeps this going while game time is slowed or stopped.
            a.smoothed = moveTowards(a.smoothed, 0.0f, c.gravity * dt);
        } else {
            // The product is negative only when the old value and the target have opposite signs.
            // With snap, going from 1 to -1 restarts at 0 instead of first working back through
            // the positive half.
            if (c.snap && a.smoothed * target < 0.0f)
                a.smoothed = 0.0f;
            a.smoothed = moveTowards(a.smoothed, target, c.sensitivity * dt);
        }
    }
}

// Computed afresh on each call from latched keys and current axis values, so a virtual or scripted
// axis value set in mid-frame shows here at once, while the smoothed value waits for the next
// beginFrame.
float InputSystem::rawValue(std::size_t i) const {
    const AxisConfig& c = axisConfig_[i];
    const AxisState& s = axes_[i];
    float v = s.virtualValue + s.frameDelta + (s.hasScripted ? s.scripted : 0.0f);
    if (hasControls()) {
        // The devices come through the table; the key lists still hear scripted and
        // on-screen keys.
        v += tableAxis(i);
        for (int k : c.positive)
            if (keyLatch_[static_cast<std::size_t>(k)].held) {
                v += 1.0f;
                // One held key is enough: D and the right arrow together still add 1, and a held
                // key from each list cancels to 0.
                break;
            }
        for (int k : c.negative)
            if (keyLatch_[static_cast<std::size_t>(k)].held) {
                v -= 1.0f;
                break;
            }
        if (c.mouseAxis < 0)
            v = clamp(v, -1.0f, 1.0f);
        return c.invert ? -v : v;
    }
    if (c.gamepadAxis >= 0) {
        const float g = gamepadAxes_[static_cast<std::size_t>(c.gamepadAxis)];
        // The dead zone cuts without rescaling: with 0.19, a stick at 0.15 gives nothing and one
        // at 0.5 gives 0.5.
        if (std::abs(g) > c.dead)
            v += g;
    }
    if (c.mouseAxis >= 0) {
        v += (c.mouseAxis == 0 ? frameMouseDelta_.x : frameMouseDelta_.y) * c.sensitivity;
        // Returns ahead of the key lists and the clamp, so without a table a mouse axis ignores
        // its keys and may go beyond 1.
        return c.invert ? -v : v;
    }
    for (int k : c.positive)
        if (keyLatch_[static_cast<std::size_t>(k)].held) {
            v += 1.0f;
            break;
        }
    for (int k : c.negative)
        if (keyLatch_[static_cast<std::size_t>(k)].held) {
            v -= 1.0f;
            break;
        }
    // Sources add up first: a stick at 0.6 with a positive key held makes 1.6, which is cut to 1.
    v = clamp(v, -1.0f, 1.0f);
    return c.invert ? -v : v;
}

// Feed.

namespace {
// Code 0 is refused as well as negatives, and the upper bound keeps the code inside the per-key
// arrays that callers index with it.
bool validKey(int code) {
    return code > 0 && code < keys::Count;
}
} // namespace

// deviceHeld_ swallows the platform's key repeat, so the device counts as one holder however many
// downs arrive, and a single keyUp lets it go.
void InputSystem::keyDown(int code) {
    if (!validKey(code) || deviceHeld_[static_cast<std::size_t>(code)])
        return;
    deviceHeld_[static_cast<std::size_t>(code)] = true;
    if (hasControls())
        physicalDown(code);
    else
        keySources_[static_cast<std::size_t>(code)].press();
}

void InputSystem::keyUp(int code) {
    // An up without a matching down is ignored; otherwise it could take away the hold of a script
    // or an on-screen control on the same key.
    if (!validKey(code) || !deviceHeld_[static_cast<std::size_t>(code)])
        return;
    deviceHeld_[static_cast<std::size_t>(code)] = false;
    if (hasControls())
        physicalUp(code);
    else
        keySources_[static_cast<std::size_t>(code)].release();
}

// The pointer's moves are the interface's; only a captured mouse's motion looks.
void InputSystem::mouseMove(Vec2 position) {
    mousePosition_ = position;
    mouseKnown_ = true;
    engine_.subsystem<UiSystem>().pointerMove(-1, position);
}

void InputSystem::mouseMotion(Vec2 delta) {
    // One NaN or infinity would spoil the whole pending sum, so it is dropped before being added.
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y))
        return;
    if (hasControls())
        pendingMotion_ += delta;
    else
        pendingMouseDelta_ += delta;
}

void InputSystem::mouseButton(int button, bool down) {
    // Seven buttons, the size of mouseToUi_.
    if (button < 0 || button > 6)
        return;
    const int code = keys::Mouse0 + button;
    const std::size_t b = static_cast<std::size_t>(button);
    const bool was = deviceHeld_[static_cast<std::size_t>(code)];
    if (was == down)
        return;
    UiSystem& ui = engine_.subsystem<UiSystem>();
    if (!hasControls()) {
        if (down)
            keyDown(code);
        else
            keyUp(code);
        // Without a table the left button does both: it feeds its key and it reaches the
        // interface.
        if (button == 0)
            down ? ui.pointerDown(-1, mousePosition_) : ui.pointerUp(-1, mousePosition_);
        return;
    }
    // A free pointer's left button is the interface's first: a press on an element that takes
    // touches clicks it and does nothing else (no punch when reaching for a HUD button).
    if (down) {
        mouseToUi_[b] = false;
        if (!pointerCaptured_ && button == 0) {
            // Asked before pointerDown, so whatever the press changes in the interface cannot
            // alter the answer. It is kept until the release, by when the pointer may have left
            // the element.
            mouseToUi_[b] = ui.raycast(mousePosition_).has_value();
            ui.pointerDown(-1, mousePosition_);
        }
        deviceHeld_[static_cast<std::size_t>(code)] = true;
        if (!mouseToUi_[b])
            physicalDown(code);
    } else {
        deviceHeld_[static_cast<std::size_t>(code)] = false;
        if (!pointerCaptured_ && button == 0)
            ui.pointerUp(-1, mousePosition_);
        // A press that went to the interface never reached the table, so its release must not
        // either.
        if (!mouseToUi_[b])
            physicalUp(code);
        mouseToUi_[b] = false;
    }
}

// The sign alone matters: one call makes one press whatever the size of steps. Without a controls
// table the wheel does nothing.
void InputSystem::mouseWheel(float steps) {
    if (!std::isfinite(steps) || steps == 0.0f)
        return;
    const int input = steps > 0.0f ? physical::WheelUp : physical::WheelDown;
    if (hasControls()) {
        // A notch is a press and a release: seen pressed in the next frame.
        physicalDown(input);
        physicalUp(input);
    }
}

// Pad buttons are keys from JoystickButton0 up, so they share the repeat guard and routing of
// keyDown and keyUp.
void InputSystem::gamepadButton(int button, bool down) {
    if (button < 0 || button >= 20)
        return;
    if (down)
        keyDown(keys::JoystickButton0 + button);
    else
        keyUp(keys::JoystickButton0 + button);
}

void InputSystem::gamepadAxis(int axis, float value) {
    if (axis < 0 || axis >= static_cast<int>(gamepadAxes_.size()) || !std::isfinite(value))
        return;
    if (hasControls()) {
        // With a table the value goes to deviceAxes_, not gamepadAxes_, matching rawValue, which
        // skips gamepadAxes_ in that case; halfAxes lets a stick act as buttons.
        deviceAxes_[static_cast<std::size_t>(axis)] = clamp(value, -1.0f, 1.0f);
        halfAxes(axis, clamp(value, -1.0f, 1.0f));
        return;
    }
    gamepadAxes_[static_cast<std::size_t>(axis)] = clamp(value, -1.0f, 1.0f);
}

void InputSystem::touch(int finger, TouchPhase phase, Vec2 position) {
    // Negative ids are kept out because the mouse uses -1 as its pointer id.
    if (finger < 0)
        return;
    UiSystem& ui = engine_.subsystem<UiSystem>();
    switch (phase) {
    case TouchPhase::Began:
        ui.pointerDown(finger, position);
        break;
    case TouchPhase::Moved:
        ui.pointerMove(finger, position);
        break;
    case TouchPhase::Ended:
        ui.pointerUp(finger, position);
        break;
    }
}

void InputSystem::setVirtualAxis(std::string_view axis, float value) {
    const int i = findAxis(axis);
    if (i < 0) {
        warnUnknown("axis", axis);
        return;
    }
    // A non-finite value counts as 0, so a control cannot leave NaN on the axis.
    axes_[static_cast<std::size_t>(i)].virtualValue = std::isfinite(value) ? value : 0.0f;
}

void InputSystem::addVirtualAxisDelta(std::string_view axis, float delta) {
    const int i = findAxis(axis);
    if (i < 0) {
        warnUnknown("axis", axis);
        return;
    }
    // Deltas add up until the next beginFrame, which applies the sum for one frame and starts
    // again from zero.
    if (std::isfinite(delta))
        axes_[static_cast<std::size_t>(i)].pendingDelta += delta;
}

// Holds are counted with no repeat guard, so a control must pair its calls: two downs need two ups
// before the button is free.
void InputSystem::virtualButton(std::string_view button, bool down) {
    const int i = findButton(button);
    if (i < 0) {
        warnUnknown("button", button);
        return;
    }
    Source& s = buttons_[static_cast<std::size_t>(i)].virt;
    if (down)
        s.press();
    else
        s.release();
}

void InputSystem::virtualKey(int code, bool down) {
    if (!validKey(code))
        return;
    // This source is shared with scripts and, when there is no table, with the device, so the key
    // stays down until its last holder lets go.
    Source& s = keySources_[static_cast<std::size_t>(code)];
    if (down)
        s.press();
    else
        s.release();
}

void InputSystem::setScriptedAxis(std::string_view axis, float value) {
    const int i = findAxis(axis);
    if (i < 0) {
        warnUnknown("axis", axis);
        return;
    }
    AxisState& a = axes_[static_cast<std::size_t>(i)];
    a.hasScripted = std::isfinite(value);
    a.scripted = a.hasScripted ? value : 0.0f;
}

// Holds the button's own source and queues its release. Called during frame 10 with hold 0, it
// shows in frame 10 and is released in frame 11; called after frame 10 has ended, it shows in 11
// and is released in 12.
bool InputSystem::pressScriptedButton(std::string_view button, float hold) {
    const int i = findButton(button);
    if (i < 0) {
        warnUnknown("button", button);
        return false;
    }
    ButtonState& b = buttons_[static_cast<std::size_t>(i)];
    b.virt.press();
    // Already latched this frame: the press shows in this frame all the same. Between two
    // frames it shows in the next one.
    const bool now = latchedThisFrame();
    if (now) {
        b.latch.pressed = true;
        b.latch.held = true;
        // The press has been shown by writing the latch; a down count left standing would report
        // it as pressed again in the next frame.
        b.virt.downs = 0;
    }
    // Negative, NaN and infinite holds become 0, so infinity does not mean held for good.
    const float h = std::isfinite(hold) ? std::max(0.0f, hold) : 0.0f;
    const std::uint64_t shownIn = engine_.time().frameCount + (now ? 0 : 1);
    scriptedReleases_.push_back({i, 0, engine_.time().realtime + h, shownIn});
    return true;
}

bool InputSystem::pressScriptedKey(int code, float hold) {
    if (!validKey(code))
        return false;
    Source& s = keySources_[static_cast<std::size_t>(code)];
    s.press();
    const bool now = latchedThisFrame();
    if (now) {
        Latch& l = keyLatch_[static_cast<std::size_t>(code)];
        l.pressed = true;
        l.held = true;
        // Clearing the count also hides this press from the next button latch, which is why the
        // bound buttons are marked right here.
        s.downs = 0;
        // Buttons bound to the key see it too.
        for (std::size_t b = 0; b < buttonConfig_.size(); ++b)
            if (std::find(buttonConfig_[b].keys.begin(), buttonConfig_[b].keys.end(), code) !=
                buttonConfig_[b].keys.end()) {
                buttons_[b].latch.pressed = true;
                buttons_[b].latch.held = true;
            }
    }
    const float h = std::isfinite(hold) ? std::max(0.0f, hold) : 0.0f;
    const std::uint64_t shownIn = engine_.time().frameCount + (now ? 0 : 1);
    // The -1 in the button field tells releaseScripted to release the key source of this code.
    scriptedReleases_.push_back({-1, code, engine_.time().realtime + h, shownIn});
    return true;
}

// Queries.

float InputSystem::getAxisRaw(std::string_view axis) const {
    const int i = findAxis(axis);
    if (i < 0) {
        warnUnknown("axis", axis);
        return 0.0f;
    }
    return rawValue(static_cast<std::size_t>(i));
}

float InputSystem::getAxis(std::string_view axis) const {
    const int i = findAxis(axis);
    if (i < 0) {
        warnUnknown("axis", axis);
        return 0.0f;
    }
    return axes_[static_cast<std::size_t>(i)].smoothed;
}

bool InputSystem::getButton(std::string_view button) const {
    const int i = findButton(button);
    if (i < 0)
        warnUnknown("button", button);
    return i >= 0 && buttons_[static_cast<std::size_t>(i)].latch.held;
}

bool InputSystem::getButtonDown(std::string_view button) const {
    const int i = findButton(button);
    if (i < 0)
        warnUnknown("button", button);
    return i >= 0 && buttons_[static_cast<std::size_t>(i)].latch.pressed;
}

bool InputSystem::getButtonUp(std::string_view button) const {
    const int i = findButton(button);
    if (i < 0)
        warnUnknown("button", button);
    return i >= 0 && buttons_[static_cast<std::size_t>(i)].latch.released;
}

bool InputSystem::getKey(int code) const {
    return validKey(code) && keyLatch_[static_cast<std::size_t>(code)].held;
}
bool InputSystem::getKeyDown(int code) const {
    return validKey(code) && keyLatch_[static_cast<std::size_t>(code)].pressed;
}
bool InputSystem::getKeyUp(int code) const {
    return validKey(code) && keyLatch_[static_cast<std::size_t>(code)].released;
}

// Looks the system up on each call instead of keeping a reference, so the static queries follow
// the current engine. They need one to exist.
InputSystem& Input::system() {
    return Engine::current().subsystem<InputSystem>();
}
float Input::getAxisRaw(std::string_view axis) {
    return system().getAxisRaw(axis);
}
float Input::getAxis(std::string_view axis) {
    return system().getAxis(axis);
}
bool Input::getButton(std::string_view button) {
    return system().getButton(button);
}
bool Input::getButtonDown(std::string_view button) {
    return system().getButtonDown(button);
}
bool Input::getButtonUp(std::string_view button) {
    return system().getButtonUp(button);
}
bool Input::getKey(int code) {
    return system().getKey(code);
}
bool Input::getKeyDown(int code) {
    return system().getKeyDown(code);
}
bool Input::getKeyUp(int code) {
    return system().getKeyUp(code);
}
Vec2 Input::mousePosition() {
    return system().mousePosition();
}

} // namespace engine
