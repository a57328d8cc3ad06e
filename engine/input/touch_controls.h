// On-screen touch controls that the HUD places on interface elements: a stick that drives
// two axes, a look pad whose drags move two axes by the pointer's motion, and buttons held
// while touched, mapped to a named button and/or a key (the fire button holds key E).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/pointer_events.h"

#include <string>

namespace engine {

class RectTransform;

class TouchStick final : public Behaviour,
                         public PointerDownHandler,
                         public DragHandler,
                         public PointerUpHandler {
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float movementRange = 100.0f; // reference units from the centre to full deflection
    Ref<RectTransform> handle;    // follows the finger within the range

    Vec2 value() const { return value_; }

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;

private:
    void moveTo(Vec2 screen);
    void set(Vec2 v);
    Vec2 value_{0.0f};
};

class TouchLookPad final : public Behaviour, public PointerDownHandler, public DragHandler {
public:
    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    float sensitivity = 0.1f; // axis units per screen pixel

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
};

class TouchButton final : public Behaviour, public PointerDownHandler, public PointerUpHandler {
public:
    std::string buttonName; // a named button, or empty
    int key = 0;            // a key code, or 0

    bool isHeld() const { return held_; }

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;

private:
    void hold(bool down);
    bool held_ = false;
};

} // namespace engine
