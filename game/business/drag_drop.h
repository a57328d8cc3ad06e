// Goods changing hands on screen: the bag row, the draggable element that follows the finger
// and glides home when released, and the drop zones that take a dragged element, settle it
// and raise their event. The supplier's hand-over, the customers' hand-over and the laptop
// shop all build on these.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/pointer_events.h"
#include "game/business/game_data.h"

#include <memory>

namespace engine {
class Collider2D;
class Image;
class Text;
} // namespace engine

namespace game {

class Dropper;

// A row of goods: picture, name, quantity and the purchase record it stands for (the laptop
// shop leaves the record empty).
class bagItems : public engine::Behaviour {
public:
    engine::Ref<engine::Image> ItemImage;
    engine::Ref<engine::Text> ItemName;
    engine::Ref<engine::Text> ItemQuantity;
    std::shared_ptr<SupplierOrderData> order;
};

// The base of draggable elements: it follows the pointer while dragged and does nothing when
// released.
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

// A row's drag: it remembers its home when it starts (the spawning screen enables it once the
// list has placed the row) and glides back there when released outside a zone that takes it.
class UIDrag : public Idrag {
public:
    engine::Ref<Dropper> dropper; // the zone the element belongs to, if any
    engine::Vec3 DefaultPos{0.0f};

    void start() override;

    void OnBeginDrag(const engine::PointerEventData& e) override;
    void OnDrag(const engine::PointerEventData& e) override;
    void OnEndDrag(const engine::PointerEventData& e) override;
    engine::Vec3 ReturnDefaultPosition() override;
    Dropper* ReturnDropper() override;
};

// A drop zone: the first draggable element whose 2D shape enters the zone's is taken for
// good, moved onto the zone, and then OnDrop is raised once.
class Dropper : public engine::Behaviour {
public:
    engine::Ref<Idrag> DragItem;
    engine::Event OnDrop;

    void onTriggerEnter2D(engine::Collider2D& other) override;

protected:
    // Takes the element: it stops following the pointer, settles on the zone, and the zone
    // raises OnDrop when it is there.
    void take(Idrag& element);
};

// A zone that takes only its own element; a foreign one is ignored and glides home when
// released.
class CollectDrugItem : public Dropper {
public:
    void onTriggerEnter2D(engine::Collider2D& other) override;
};

// Writes the name of the element under a pointer that enters it.
class IpointerEnter : public engine::Behaviour, public engine::PointerEnterHandler {
public:
    void onPointerEnter(const engine::PointerEventData& e) override;
};

} // namespace game
