// Two-dimensional trigger shapes on interface elements, in screen pixels. On every physics
// step the event system compares the enabled shapes of active objects; when two shapes start
// (or stop) overlapping and at least one of them is a trigger, every behaviour on each of
// the two objects gets onTriggerEnter2D (onTriggerExit2D) with the other shape. A shape
// switched off while overlapping ends its overlaps at the next step with exits to both
// sides; a destroyed one ends them silently, as there is no shape left to name.
// This is how drop zones notice a dragged row.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Collider2D : public Behaviour {
public:
    bool isTrigger = false;
    Vec2 offset{0.0f}; // in the element's local units

    virtual Rect screenRect() const = 0;

    void onEnable() override;
    void onDisable() override;
};

class BoxCollider2D final : public Collider2D {
public:
    // In the element's local units; zero takes the size of the element's rect.
    Vec2 size{0.0f};

    Rect screenRect() const override;
};

} // namespace engine
