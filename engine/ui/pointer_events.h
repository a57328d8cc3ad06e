// Pointer events of the interface: the data a handler receives and the small handler roles a
// component takes on to receive them. The event system (ui_system.h) hit-tests the topmost
// element that blocks touches and calls the first object, from the hit element up to its
// root, that has an active and enabled handler of the event's kind; enter and exit go to
// every object of the chain that the pointer entered or left.
#pragma once

#include "engine/math/math.h"

namespace engine {

class GameObject;

struct PointerEventData {
    int pointerId = 0;   // -1 the mouse, 0.. touches, 100.. scripted pointers
    Vec2 position{0.0f}; // screen pixels, origin bottom-left
    Vec2 delta{0.0f};    // since the pointer's previous event
    Vec2 pressPosition{0.0f};
    GameObject* hit = nullptr; // the element under the pointer (may be null)
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEventData& e) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEventData& e) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEventData& e) = 0;
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(const PointerEventData& e) = 0;
};

class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(const PointerEventData& e) = 0;
};

class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(const PointerEventData& e) = 0;
};

// The element that owns a drag: found at the press, it then gets begin-drag (if it also is a
// BeginDragHandler), drag and end-drag (if it also is an EndDragHandler).
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(const PointerEventData& e) = 0;
};

class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(const PointerEventData& e) = 0;
};

} // namespace engine
