// Rect layout of interface elements: anchors in the parent's rect, a pivot, a size and an
// anchored position, as in the usual canvas layout model. The object's Transform stays the one
// source of its place: inside a canvas its world position is the pivot's screen position in
// pixels (origin bottom-left, +Y up), so drag code can put an element at the pointer.
// Depends on engine/core only.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

#include <cstdint>

namespace engine {

// An axis-aligned rectangle, min corner and max corner.
struct Rect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool overlaps(const Rect& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

class RectTransform final : public Component {
public:
    RectTransform() = default;
    RectTransform& operator=(const RectTransform& other);

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    // The pivot's offset from the anchors' reference point, in the parent's local units.
    Vec2 anchoredPosition() const;

    void setAnchorMin(Vec2 v);
    void setAnchorMax(Vec2 v);
    void setAnchors(Vec2 min, Vec2 max);
    void setPivot(Vec2 v);
    void setSizeDelta(Vec2 v);
    void setAnchoredPosition(Vec2 v);
    // Sets sizeDelta so that the rect gets this size with the current anchors.
    void setSize(Vec2 size);

    // The rect's size in local units, and the rect relative to the pivot.
    Vec2 size() const;
    Rect localRect() const;
    // The rect in screen pixels (the bounds of its four corners in world space).
    Rect screenRect() const;
    Vec2 screenCenter() const { return screenRect().center(); }

    // Grows whenever the rect's layout values change (also through a parent's size).
    std::uint32_t version() const { return version_; }

    void awake() override;

private:
    RectTransform* parentRect() const;
    Vec2 anchorReference() const;
    void syncFromTransform() const;
    void apply();
    void syncSubtree();
    void applySubtree();
    template <class F> void change(bool resizes, F&& f);

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100.0f, 100.0f};
    // Authored value until the element wakes; afterwards kept in step with the Transform,
    // which others (drags, tweens) may move directly.
    mutable Vec2 anchoredPosition_{0.0f};
    mutable Vec2 lastWritten_{0.0f};
    mutable bool written_ = false;
    bool anchoredSet_ = false;
    std::uint32_t version_ = 0;
};

} // namespace engine
