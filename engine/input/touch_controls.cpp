/*
 * Turns pointer events on interface elements into virtual input. The stick converts a finger
 * position into two axis values, the look pad adds scaled pointer motion to two axes, and the
 * button passes on presses and releases. Stick and button remember what they last sent, so that
 * disabling them in mid-touch can let go of it.
 */
#include "engine/input/touch_controls.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
InputSystem& inputOf(const Component& c) {
    return c.gameObject().engine().subsystem<InputSystem>();
}
} // namespace

// The one place that changes the stick's value, which keeps value_, both axes and the handle in
// step. An empty axis name switches that axis off.
void TouchStick::set(Vec2 v) {
    value_ = v;
    InputSystem& in = inputOf(*this);
    if (!horizontalAxis.empty())
        in.setVirtualAxis(horizontalAxis, v.x);
    if (!verticalAxis.empty())
        in.setVirtualAxis(verticalAxis, v.y);
    if (RectTransform* h = handle.get())
        h->setAnchoredPosition(v * movementRange);
}

void TouchStick::moveTo(Vec2 screen) {
    const RectTransform* rt = gameObject().getComponent<RectTransform>();
    if (!rt || movementRange <= 0.0f)
        return;
    // movementRange is in reference units and the finger in screen pixels, so the range is scaled
    // first. With range 100 and scale 2, a finger 100 pixels from the centre gives 0.5, and one
    // 300 pixels away is clamped to 1. A zero scale counts as 1 to avoid dividing by zero.
    const float scale = std::abs(transform().lossyScale().x);
    const float range = movementRange * (scale > 0.0f ? scale : 1.0f);
    set(clampMagnitude(Vec3((screen - rt->screenCenter()) / range, 0.0f), 1.0f));
}

void TouchStick::onPointerDown(const PointerEventData& e) {
    moveTo(e.position);
}
void TouchStick::onDrag(const PointerEventData& e) {
    moveTo(e.position);
}
void TouchStick::onPointerUp(const PointerEventData&) {
    set(Vec2(0.0f));
}

// Without this, a stick disabled under a finger would leave its axes deflected. An idle stick
// sends nothing.
void TouchStick::onDisable() {
    if (value_ != Vec2(0.0f))
        set(Vec2(0.0f));
}

// A press alone moves no axis; only the motion that follows counts.
void TouchLookPad::onPointerDown(const PointerEventData&) {}

void TouchLookPad::onDrag(const PointerEventData& e) {
    InputSystem& in = inputOf(*this);
    if (!horizontalAxis.empty())
        in.addVirtualAxisDelta(horizontalAxis, e.delta.x * sensitivity);
    if (!verticalAxis.empty())
        in.addVirtualAxisDelta(verticalAxis, e.delta.y * sensitivity);
}

// Passes on changes only, so a disable after a normal release sends nothing more. buttonName and
// key must stay the same while held, since the release goes to whatever they name at that moment.
void TouchButton::hold(bool down) {
    if (held_ == down)
        return;
    held_ = down;
    InputSystem& in = inputOf(*this);
    if (!buttonName.empty())
        in.virtualButton(buttonName, down);
    if (key != 0)
        in.virtualKey(key, down);
}

void TouchButton::onPointerDown(const PointerEventData&) {
    hold(true);
}
void TouchButton::onPointerUp(const PointerEventData&) {
    hold(false);
}
void TouchButton::onDisable() {
    hold(false);
}

KARVOSSA_REFLECT(TouchStick) {
    reflect::Class<TouchStick>("TouchStick")
        .base<Behaviour>()
        .field("horizontalAxis", &TouchStick::horizontalAxis)
        .field("verticalAxis", &TouchStick::verticalAxis)
        .field("movementRange", &TouchStick::movementRange)
        .field("handle", &TouchStick::handle);
    reflect::Class<TouchLookPad>("TouchLookPad")
        .base<Behaviour>()
        .field("horizontalAxis", &TouchLookPad::horizontalAxis)
        .field("verticalAxis", &TouchLookPad::verticalAxis)
        .field("sensitivity", &TouchLookPad::sensitivity);
    reflect::Class<TouchButton>("TouchButton")
        .base<Behaviour>()
        .field("buttonName", &TouchButton::buttonName)
        .field("key", &TouchButton::key)
        .property("isHeld", &TouchButton::isHeld);
}

} // namespace engine
