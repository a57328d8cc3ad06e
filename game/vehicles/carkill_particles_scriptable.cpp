/*
 * Registers the two effect templates under their field names, so that reflection can reach them on
 * the record.
 */
#include "game/vehicles/carkill_particles_scriptable.h"

#include "engine/reflect/reflect.h"

namespace game {

KARVOSSA_REFLECT(CarkillParticlesScriptable) {
    engine::reflect::Record<CarkillParticlesScriptable>("CarkillParticlesScriptable")
        .field("SmokeParticles", &CarkillParticlesScriptable::SmokeParticles)
        .field("ExplodeParticles", &CarkillParticlesScriptable::ExplodeParticles);
}

} // namespace game
