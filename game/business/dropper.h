// Dropper: a drop zone on screen. The first draggable element whose 2D shape enters the zone's
// is taken for good, moved onto the zone, and then OnDrop is raised once.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/business/idrag.h"

namespace engine {
class Collider2D;
}

namespace game {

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

} // namespace game
