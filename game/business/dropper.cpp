/*
 * Takes the first suitable element that touches the zone and announces it through OnDrop, but only
 * once the move onto the zone has finished. Listeners can therefore rely on DragItem being set.
 */
#include "game/business/dropper.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/collider_2d.h"
#include "game/business/idrag.h"

namespace game {

void Dropper::take(Idrag& element) {
    DragItem = &element;
    element.IsReached = true;
    // A zone destroyed while the element is settling raises nothing.
    engine::Ref<Dropper> self = this;
    engine::tween::move(element.transform(), transform().position(), 0.3f).onComplete([self] {
        if (self)
            self->OnDrop.invoke();
    });
}

void Dropper::onTriggerEnter2D(engine::Collider2D& other) {
    if (DragItem)
        return;
    Idrag* element = other.gameObject().getComponent<Idrag>();
    // An element gliding home may cross this zone on its way, and that must not count as a drop.
    if (!element || element->returningHome())
        return;
    take(*element);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(Dropper) {
    reflect::Class<Dropper>("Dropper")
        .base<engine::Behaviour>()
        .field("DragItem", &Dropper::DragItem)
        .field("OnDrop", &Dropper::OnDrop);
}

} // namespace game
