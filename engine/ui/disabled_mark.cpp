/*
 * Matches the mark's active state to the interactable flag of the control on the same object, on
 * enabling and at every update.
 */
#include "engine/ui/disabled_mark.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"

namespace engine {

void DisabledMark::show() {
    GameObject* m = mark.get();
    const Selectable* s = gameObject().getComponent<Selectable>();
    if (!m || !s)
        return;
    const bool locked = !s->interactable;
    // This runs at each update, so setActive is called only on a change.
    if (m->activeSelf() != locked)
        m->setActive(locked);
}

void DisabledMark::onEnable() {
    show();
}

void DisabledMark::update() {
    show();
}

KARVOSSA_REFLECT(DisabledMark) {
    reflect::Class<DisabledMark>("DisabledMark").base<Behaviour>().field("mark", &DisabledMark::mark);
}

} // namespace engine
