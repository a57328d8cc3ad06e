/*
 * Registers CancelTarget for reflection, with its button reference as the one field.
 */
#include "engine/ui/cancel_target.h"

#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"

namespace engine {

KARVOSSA_REFLECT(CancelTarget) {
    reflect::Class<CancelTarget>("CancelTarget").base<Behaviour>().field("button", &CancelTarget::button);
}

} // namespace engine
