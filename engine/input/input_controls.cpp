// The input system's side of the controls table (input.h): contexts, the routing of physical
// presses to the rows of the context in force, axes read from held keys and sticks, and the
// menu focus moves handed to the interface.
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// One side of a stick presses at 0.5 and lets go at 0.4. The gap keeps a wavering stick from
// pressing repeatedly: readings of 0.52, 0.47 and 0.51 make one press.
constexpr float kHalfAxisDown = 0.5f;
constexpr float kHalfAxisUp = 0.4f;
// Seconds before a held focus move first repeats, then seconds between repeats.
constexpr double kRepeatDelay = 0.45;
constexpr double kRepeatEvery = 0.12;
} // namespace

bool InputSystem::configureControls(const std::string& json, const std::string& source) {
    // Must come before the table is replaced: held inputs store context and row indexes into the
    // old table, and applyRow needs those rows to release what they pressed.
    releaseRouted();
    ControlsTable table;
    if (!table.parse(json, source)) {
        Log::warning(source + ": controls: no usable context; the devices feed their own key codes");
        // A failed parse leaves no table at all, not the previous one, so controls_.empty() is
        // what the other methods test for this mode.
        controls_ = ControlsTable();
        contextIndex_ = -1;
        return false;
    }
    controls_ = std::move(table);
    for (const ControlContext& c : controls_.contexts())
        for (const ControlRow& row : c.rows) {
            // Only axis and button rows name something in the input settings. An unknown name is
            // warned about but does not reject the table; applyRow skips such a button row when it
            // is pressed.
            const bool known = row.target == ControlTarget::Axis     ? findAxis(row.name) >= 0
                               : row.target == ControlTarget::Button ? findButton(row.name) >= 0
                                                                     : true;
            if (!known)
                Log::warning(source + ": controls: context \"" + c.name + "\", row \"" + row.label + "\": no " +
                             (row.target == ControlTarget::Axis ? "axis" : "button") + " named \"" + row.name +
                             "\" in the input settings");
        }
    // The devices now come through the table: what they held as keys is let go.
    for (std::size_t k = 0; k < deviceHeld_.size(); ++k)
        if (deviceHeld_[k]) {
            deviceHeld_[k] = false;
            keySources_[k].release();
            noteKey(static_cast<int>(k));
        }
    gamepadAxes_.fill(0.0f);
    // Finds the index again in the new table, as the old contextIndex_ means nothing there.
    onContextChanged();
    return true;
}

// The name in force, which is the latest push still standing, or the base context without one. The
// table may have no context of that name, in which case currentContext() is null.
const std::string& InputSystem::context() const {
    return pushedContexts_.empty() ? baseContext_ : pushedContexts_.back().second;
}

const ControlContext* InputSystem::currentContext() const {
    if (contextIndex_ < 0 || contextIndex_ >= static_cast<int>(controls_.contexts().size()))
        return nullptr;
    return &controls_.contexts()[static_cast<std::size_t>(contextIndex_)];
}

// While a pushed context covers the base, the new name is only stored; it takes effect when the
// last push is popped.
void InputSystem::setBaseContext(std::string_view name) {
    if (baseContext_ == name)
        return;
    baseContext_ = std::string(name);
    if (pushedContexts_.empty())
        onContextChanged();
}

// The handle identifies this push, not its name, so the same context can be pushed twice and each
// push removed on its own. A push always lets go of what is held, even when the name in force
// stays the same.
int InputSystem::pushContext(std::string_view name) {
    const int handle = nextContextHandle_++;
    pushedContexts_.emplace_back(handle, std::string(name));
    onContextChanged();
    return handle;
}

void InputSystem::popContext(int handle) {
    auto it = std::find_if(pushedContexts_.begin(), pushedContexts_.end(),
                           [&](const auto& p) { return p.first == handle; });
    if (it == pushedContexts_.end())
        return;
    const bool wasTop = std::next(it) == pushedContexts_.end();
    // Copied, because context() returns a reference to a string that the erase may destroy.
    const std::string before = context();
    pushedContexts_.erase(it);
    // Removing a push from under the top changes nothing in force, and neither does uncovering the
    // same name, so held inputs then keep their rows. With Menu, Phone pushed, popping Menu leaves
    // Phone undisturbed.
    if (wasTop && context() != before)
        onContextChanged();
}

// Can be called each frame with the wanted state: it pushes or pops only when that differs from
// the handle, where 0 means not pushed. The caller keeps the handle between calls.
void InputSystem::holdContext(int& handle, std::string_view name, bool on) {
    if (on && handle == 0)
        handle = pushContext(name);
    else if (!on && handle != 0) {
        popContext(handle);
        handle = 0;
    }
}

void InputSystem::onContextChanged() {
    // Releases go through the stored indexes, before the new context is looked up.
    releaseRouted();
    contextIndex_ = -1;
    if (controls_.empty())
        return;
    const std::string& name = context();
    for (std::size_t i = 0; i < controls_.contexts().size(); ++i)
        if (controls_.contexts()[i].name == name)
            contextIndex_ = static_cast<int>(i);
    if (contextIndex_ < 0) {
        const std::string key = "context:" + name;
        // Each missing name is logged once, however often the context comes back.
        if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
            warned_.push_back(key);
            Log::warning("input: no controls context named \"" + name + "\"; nothing is bound in it");
        }
    }
}

// What the old context held is let go; the inputs stay spent until they are released.
void InputSystem::releaseRouted() {
    for (auto& [input, h] : held_) {
        if (h.row >= 0)
            applyRow(h.context, h.row, h.sign, false);
        // The entry and its count stay, so the key does nothing in the new context until it is
        // pressed afresh, and physicalUp still finds it. Axis rows differ: inputValue looks only
        // at the count, so a key still held moves an axis in the new context.
        h.context = -1;
        h.row = -1;
    }
}

void InputSystem::physicalDown(int input) {
    Held& h = held_[input];
    // Several holders, such as a device and a script, can share one input; only the first press is
    // routed and only the last release lets go.
    if (h.count++ > 0)
        return;
    // Starts as unrouted. The input is counted as held even when no context or row takes it, so a
    // later context change does not turn it into a press.
    h.context = -1;
    h.row = -1;
    const ControlContext* c = currentContext();
    if (!c)
        return;
    const auto route = c->route(input);
    if (!route)
        return;
    // Axes read their held inputs each frame (inputValue); applyRow leaves them alone.
    h.context = contextIndex_;
    // Remembered so that the release reaches the same row that was pressed.
    h.row = route->row;
    h.sign = route->sign;
    applyRow(h.context, h.row, h.sign, true);
}

void InputSystem::physicalUp(int input) {
    auto it = held_.find(input);
    if (it == held_.end())
        return;
    Held& h = it->second;
    // Two downs need two ups: the count goes 2, 1, 0 and the row is released at 0. An up without a
    // down was already ignored above.
    if (--h.count > 0)
        return;
    if (h.row >= 0)
        applyRow(h.context, h.row, h.sign, false);
    held_.erase(it);
}

// Passes one press or release to the row's button, key or interface action. Calls must come in
// pairs for a row, since the sources count their holders; stale or out of range indexes are
// ignored.
void InputSystem::applyRow(int context, int rowIndex, int, bool down) {
    if (context < 0 || context >= static_cast<int>(controls_.contexts().size()))
        return;
    const ControlContext& c = controls_.contexts()[static_cast<std::size_t>(context)];
    if (rowIndex < 0 || rowIndex >= static_cast<int>(c.rows.size()))
        return;
    const ControlRow& row = c.rows[static_cast<std::size_t>(rowIndex)];
    Source* s = nullptr;
    switch (row.target) {
    case ControlTarget::Axis:
        return; // read from the held inputs
    case ControlTarget::Button: {
        const int b = findButton(row.name);
        if (b < 0) {
            warnUnknown("button", row.name);
            return;
        }
        s = &buttons_[static_cast<std::size_t>(b)].virt;
        break;
    }
    case ControlTarget::Key:
        // The key indexes keySources_, so only 1 to Count - 1 may pass.
        if (row.key <= 0 || row.key >= keys::Count)
            return;
        s = &keySources_[static_cast<std::size_t>(row.key)];
        noteKey(row.key);
        break;
    case ControlTarget::Ui:
        s = &ui_[static_cast<std::size_t>(row.ui)].source;
        break;
    }
    if (down)
        s->press();
    else
        s->release();
}

// Turns one stick axis into two pressable inputs, one for each direction. A value of -0.7 gives
// the positive side 0 and the negative side 0.7, so only the negative side goes down.
void InputSystem::halfAxes(int axis, float value) {
    for (int side = 0; side < 2; ++side) {
        // Each axis owns two neighbouring slots: the negative side of axis 1 is slot 3.
        const std::size_t slot = static_cast<std::size_t>(axis * 2 + side);
        if (slot >= halfAxisDown_.size())
            return;
        const float magnitude = side == 0 ? std::max(0.0f, value) : std::max(0.0f, -value);
        const int input = (side == 0 ? physical::PadAxisPositive0 : physical::PadAxisNegative0) + axis;
        if (!halfAxisDown_[slot] && magnitude >= kHalfAxisDown) {
            halfAxisDown_[slot] = true;
            physicalDown(input);
        } else if (halfAxisDown_[slot] && magnitude <= kHalfAxisUp) {
            halfAxisDown_[slot] = false;
            physicalUp(input);
        }
    }
}

float InputSystem::inputValue(int input) const {
    if (physical::isPadAxis(input))
        return deviceAxes_[static_cast<std::size_t>(input - physical::PadAxis0)];
    if (physical::isHalfAxis(input)) {
        const bool positive = input < physical::PadAxisNegative0;
        const int axis = input - (positive ? physical::PadAxisPositive0 : physical::PadAxisNegative0);
        const float v = deviceAxes_[static_cast<std::size_t>(axis)];
        const float magnitude = positive ? std::max(0.0f, v) : std::max(0.0f, -v);
        auto it = held_.find(input);
        // A scripted press holds the half axis while the stick itself rests at 0, so it is read as
        // fully pushed.
        return it != held_.end() && it->second.count > 0 && magnitude < kHalfAxisDown ? 1.0f : magnitude;
    }
    if (input == physical::MouseX)
        return frameMotion_.x;
    if (input == physical::MouseY)
        return frameMotion_.y;
    auto it = held_.find(input);
    // Keys and wheel steps have no travel: 1 while held, else 0.
    return it != held_.end() && it->second.count > 0 ? 1.0f : 0.0f;
}

// Sums the rows of the context in force that feed this axis. The sum is not clamped here: a held
// key and a stick at 0.8 give 1.8.
float InputSystem::tableAxis(std::size_t axis) const {
    const ControlContext* c = currentContext();
    if (!c)
        return 0.0f;
    const AxisConfig& cfg = axisConfig_[axis];
    float v = 0.0f;
    for (const ControlRow& row : c->rows) {
        if (row.target != ControlTarget::Axis || row.name != cfg.name)
            continue;
        // The strongest input of each direction counts, so two keys for the same way still give 1,
        // and opposite keys cancel to 0.
        float pos = 0.0f, neg = 0.0f;
        for (int i : row.inputs)
            pos = std::max(pos, inputValue(i));
        for (int i : row.negative)
            neg = std::max(neg, inputValue(i));
        v += pos - neg;
        for (int i : row.analog) {
            const float a = inputValue(i);
            // Mouse motion is scaled by the sensitivity and skips the dead zone, which would
            // swallow slow movement; sticks are cut at the dead zone and not scaled.
            if (physical::isMotion(i))
                v += a * cfg.sensitivity;
            else if (std::abs(a) > cfg.dead)
                v += a;
        }
    }
    return v;
}

bool InputSystem::looksWithMouse() const {
    const ControlContext* c = currentContext();
    // Without a table the mouse is taken to look; with a table but no matching context it is not.
    if (!c)
        return controls_.empty();
    return c->routes().count(physical::MouseX) > 0 || c->routes().count(physical::MouseY) > 0;
}

bool InputSystem::wantsFreePointer() const {
    if (controls_.empty())
        return false;
    const ControlContext* c = currentContext();
    // A context missing from the table frees the pointer too, so the player is not left with a
    // captured mouse and nothing bound.
    if (!c || c->pointer)
        return true;
    const int b = findButton("FreePointer");
    return b >= 0 && buttons_[static_cast<std::size_t>(b)].virt.holders > 0;
}

bool InputSystem::pressScriptedInput(int input, float hold) {
    // Whole axes and mouse motion have no pressed state, so they are refused.
    if (!physical::isKey(input) && !physical::isHalfAxis(input) && input != physical::WheelUp &&
        input != physical::WheelDown)
        return false;
    if (controls_.empty()) {
        // Without a table only keys have somewhere to go; half axes and the wheel exist only as
        // table inputs.
        if (!physical::isKey(input))
            return false;
        return pressScriptedKey(input, hold);
    }
    // A press of an input a script still holds is a new tap: the held one is let go first, as a
    // finger lifts before it presses again.
    for (auto it = scriptedReleases_.begin(); it != scriptedReleases_.end(); ++it)
        if (it->button == kPhysicalRelease && it->key == input) {
            scriptedReleases_.erase(it);
            physicalUp(input);
            break;
        }
    physicalDown(input);
    // A negative or non-finite hold becomes 0, so the release time is always reached.
    const float h = std::isfinite(hold) ? std::max(0.0f, hold) : 0.0f;
    // The release carries both a time and the next frame's number, so that a hold of 0 can still
    // be seen for a frame.
    scriptedReleases_.push_back({kPhysicalRelease, input, engine_.time().realtime + h, engine_.time().frameCount + 1});
    return true;
}

// Each frame: the captured mouse's motion for the look axes, and the menu focus moves that
// were pressed (or are held long enough to repeat).
void InputSystem::controlsFrame() {
    // Motion gathered since the last call becomes this frame's value and the gathering starts
    // again from zero. This comes before the table test, so it happens without a table as well.
    frameMotion_ = pendingMotion_;
    pendingMotion_ = Vec2(0.0f);
    if (controls_.empty())
        return;
    UiSystem* uiSystem = engine_.findSubsystem<UiSystem>();
    const double now = engine_.time().realtime;
    for (std::size_t a = 0; a < ui_.size(); ++a) {
        UiSource& r = ui_[a];
        const bool pressed = r.source.downs > 0;
        const bool held = r.source.holders > 0;
        // The counts are cleared even when there is no interface to receive the move, so an old
        // press cannot fire later.
        r.source.downs = r.source.ups = 0;
        bool fire = false;
        // Taken from the count of downs, so a tap that began and ended between two frames still
        // moves the focus once.
        if (pressed) {
            fire = true;
            // Only actions up to Right in the enum's order repeat. Pressed at 10.00, a move fires
            // at once, again from 10.45, then about every 0.12 seconds; the small addition absorbs
            // rounding in the clock.
            uiRepeatAt_[a] = now + kRepeatDelay;
        } else if (held && a <= static_cast<std::size_t>(UiAction::Right) && now + 1e-9 >= uiRepeatAt_[a]) {
            fire = true;
            uiRepeatAt_[a] = now + kRepeatEvery;
        }
        if (!fire || !uiSystem)
            continue;
        switch (static_cast<UiAction>(a)) {
        case UiAction::Up:
            uiSystem->navigate({0.0f, 1.0f});
            break;
        case UiAction::Down:
            uiSystem->navigate({0.0f, -1.0f});
            break;
        case UiAction::Left:
            uiSystem->navigate({-1.0f, 0.0f});
            break;
        case UiAction::Right:
            uiSystem->navigate({1.0f, 0.0f});
            break;
        case UiAction::Submit:
            uiSystem->submit();
            break;
        case UiAction::Cancel:
            uiSystem->cancel();
            break;
        }
    }
}

} // namespace engine
