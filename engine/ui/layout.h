// Layout of rows spawned at run time: a vertical list that stacks its active children from
// the top in sibling order (moving a row to the top is Transform::setAsFirstSibling), and a
// simple scroll view that drags its content vertically or horizontally within its own rect.
// A list lays its rows out again only when its rows change (added, removed, reordered,
// switched, resized), so an element dragged out of a list stays where the drag put it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/pointer_events.h"

#include <cstdint>

namespace engine {

class RectTransform;

class VerticalLayoutGroup final : public Behaviour {
public:
    float spacing = 0.0f;
    Vec4 padding{0.0f};            // left, right, top, bottom
    bool childControlWidth = true; // rows take the list's width less the padding
    bool fitContentHeight = false; // the list's own height follows its rows

    // Lays the rows out now; the event system also does it before each frame's pointers.
    void layoutNow();
    // Lays out when the rows changed since the last layout; true when it did.
    bool layoutIfChanged();
    void markDirty() { signature_ = 0; }

    void onEnable() override;
    void onDisable() override;

private:
    std::uint64_t computeSignature() const;
    std::uint64_t signature_ = 0;
};

class ScrollView final : public Behaviour, public BeginDragHandler, public DragHandler {
public:
    Ref<RectTransform> content;
    bool vertical = true;
    bool horizontal = false;

    // 1 shows the top of the content, 0 its bottom.
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float t);

    void onBeginDrag(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

private:
    Vec2 overflow() const;
    void clampContent();
};

} // namespace engine
