/*
 * Plays one particle effect out of an authored list, picked by an index that arrives through a
 * reflected op.
 */
#include "game/combat/particles_fist.h"

#include "engine/core/log.h"
#include "engine/fx/particle_effect.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void ParticlesFist::ShowFistParticles(int i) {
    Log::info("Particleeee Calling");
    // The sign is tested before the cast to size_t below, where a negative index would turn into a
    // huge one.
    if (i < 0 || i >= static_cast<int>(FistParticles.size()))
        return;
    if (ParticleEffect* effect = FistParticles[static_cast<std::size_t>(i)].get())
        effect->play();
}

KARVOSSA_REFLECT(ParticlesFist) {
    reflect::Class<ParticlesFist>("ParticlesFist")
        .base<Behaviour>()
        .field("FistParticles", &ParticlesFist::FistParticles)
        .op("ShowFistParticles", &ParticlesFist::ShowFistParticles);
}

} // namespace game
