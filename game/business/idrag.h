// Idrag: the base of draggable elements on screen. It follows the pointer while dragged and
// does nothing when released; UIDrag (ui_drag.h) adds the glide home, Dropper (dropper.h) is
// the zone that takes one.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/pointer_events.h"

namespace game {

class Dropper;

class Idrag : public engine::Behaviour,
              public engine::BeginDragHandler,
              public engine::DragHandler,
              public engine::EndDragHandler {
public:
    // A drop zone has taken the element; dragging is then ignored (by UIDrag).
    bool IsReached = false;

    virtual void OnBeginDrag(const engine::PointerEventData& e);
    virtual void OnDrag(const engine::PointerEventData& e);
    virtual void OnEndDrag(const engine::PointerEventData& e);
    virtual engine::Vec3 ReturnDefaultPosition();
    virtual Dropper* ReturnDropper();

    void onBeginDrag(const engine::PointerEventData& e) final { OnBeginDrag(e); }
    void onDrag(const engine::PointerEventData& e) final { OnDrag(e); }
    void onEndDrag(const engine::PointerEventData& e) final { OnEndDrag(e); }

    // The element is gliding back home after a release; zones it passes on the way do not
    // take it. It counts from the glide's first move, so a release over a zone still drops.
    bool returningHome() const { return returningHome_; }

protected:
    void followPointer(const engine::PointerEventData& e);
    bool returningHome_ = false;
};

} // namespace game
