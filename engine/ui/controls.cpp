/*
 * Decides when controls react and keeps a slider's value, fill and handle in step. Clicks reach
 * onClick through press(), which checks that the button is interactable. Slider changes, from a
 * pointer or a setter, go through set(), which constrains the value once the slider is awake and
 * then updates the visuals.
 */
#include "engine/ui/controls.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/rect_transform.h"

#include <cmath>

namespace engine {

// attached() is tested before gameObject() is used.
bool Selectable::isInteractable() const {
    return interactable && attached() && isActiveAndEnabled() && FadeGroup::interactableAt(gameObject());
}

void Button::press() {
    if (isInteractable())
        onClick.invoke();
}

void Button::onPointerClick(const PointerEventData&) {
    press();
}

float Slider::constrain(float v) const {
    // The bounds may be given in reverse, so they are sorted before clamping.
    const float lo = std::min(min_, max_);
    const float hi = std::max(min_, max_);
    // Clamping would not remove a NaN. Infinities of either sign also go to the lower bound.
    if (!std::isfinite(v))
        v = lo;
    v = clamp(v, lo, hi);
    return whole_ ? std::round(v) : v;
}

float Slider::value() const {
    return constrain(value_);
}

void Slider::set(float v, bool notify) {
    // Compared as constrained values, so setting 5 on a 0 to 1 slider already at 1 raises nothing.
    const float before = value();
    value_ = awoken() ? constrain(v) : v;
    const float now = value();
    if (awoken())
        updateVisuals();
    if (notify && now != before)
        onValueChanged.invoke(now);
}

void Slider::setValue(float v) {
    set(v, true);
}
void Slider::setValueWithoutNotify(float v) {
    set(v, false);
}

float Slider::normalizedValue() const {
    // Equal bounds would divide by zero below.
    if (max_ == min_)
        return 0.0f;
    // Reversed bounds work too: from 10 to 0, a value of 4 gives 0.6.
    return clamp01((value() - min_) / (max_ - min_));
}

void Slider::setNormalizedValue(float t) {
    setValue(min_ + (max_ - min_) * clamp01(t));
}

void Slider::setMinValue(float v) {
    min_ = v;
    set(value_, true);
}

void Slider::setMaxValue(float v) {
    max_ = v;
    set(value_, true);
}

void Slider::setWholeNumbers(bool v) {
    whole_ = v;
    set(value_, true);
}

void Slider::awake() {
    value_ = constrain(value_);
    updateVisuals();
}

void Slider::updateVisuals() {
    const float t = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        // Only the horizontal anchors follow the value; the vertical ones stay as authored.
        f->setAnchorMin({0.0f, f->anchorMin().y});
        f->setAnchorMax({t, f->anchorMax().y});
    }
    if (RectTransform* h = handleRect.get())
        h->setAnchors({t, h->anchorMin().y}, {t, h->anchorMax().y});
}

void Slider::fromPointer(const PointerEventData& e) {
    if (!isInteractable())
        return;
    const RectTransform* rt = gameObject().getComponent<RectTransform>();
    if (!rt)
        return;
    const Rect r = rt->screenRect();
    const float w = r.size().x;
    if (w <= 0.0f)
        return;
    // With a rect starting at 100 and 200 wide, a pointer at 150 gives 0.25. Drags past either
    // edge are clamped to the ends.
    setNormalizedValue((e.position.x - r.min.x) / w);
}

void Slider::onPointerDown(const PointerEventData& e) {
    fromPointer(e);
}
void Slider::onDrag(const PointerEventData& e) {
    fromPointer(e);
}

KARVOSSA_REFLECT(Button) {
    reflect::Class<Selectable>("Selectable")
        .base<Behaviour>()
        .field("interactable", &Selectable::interactable);
    reflect::Class<Button>("Button")
        .base<Selectable>()
        .field("onClick", &Button::onClick)
        .op("Press", &Button::press);
    reflect::Class<Slider>("Slider")
        .base<Selectable>()
        .property("minValue", &Slider::minValue, &Slider::setMinValue)
        .property("maxValue", &Slider::maxValue, &Slider::setMaxValue)
        .property("wholeNumbers", &Slider::wholeNumbers, &Slider::setWholeNumbers)
        .property("value", &Slider::value, &Slider::setValue)
        .property("normalizedValue", &Slider::normalizedValue, &Slider::setNormalizedValue)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("SetValue", &Slider::setValue);
}

} // namespace engine
