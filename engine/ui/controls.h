// Interface controls: Button (a click event of configured calls and code listeners) and
// Slider (a value between two bounds, optionally whole numbers, with a fill and a handle).
// A control reacts only while it is interactable, active and enabled, and every fade group
// above it is interactable.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/pointer_events.h"

namespace engine {

class RectTransform;

class Selectable : public Behaviour {
public:
    bool interactable = true;

    bool isInteractable() const;
};

class Button final : public Selectable, public PointerClickHandler {
public:
    Event onClick;

    // Raises onClick as a press does; nothing happens while the button cannot be pressed.
    void press();
    void onPointerClick(const PointerEventData& e) override;
};

class Slider final : public Selectable, public PointerDownHandler, public DragHandler {
public:
    EventT<float> onValueChanged;
    Ref<RectTransform> fillRect;   // stretched from the left edge to the value
    Ref<RectTransform> handleRect; // placed at the value

    float value() const;
    // Clamped to the bounds (and rounded for whole numbers); onValueChanged is raised when
    // the value changes.
    void setValue(float v);
    // Sets the value without raising onValueChanged.
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool v);

    void awake() override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

private:
    float constrain(float v) const;
    void set(float v, bool notify);
    void updateVisuals();
    void fromPointer(const PointerEventData& e);

    float min_ = 0.0f;
    float max_ = 1.0f;
    bool whole_ = false;
    // Kept as authored while a scene loads (the bounds may come later); constrained from
    // the element's wake on.
    float value_ = 0.0f;
};

} // namespace engine
