/*
 * Keeps the registered effects in a list without duplicates and advances the enabled ones by the
 * frame's delta time. Entries whose effect is gone are skipped during the walk and dropped at the
 * next remove().
 */
#include "engine/fx/particle_simulation.h"

#include "engine/fx/particle_effect.h"

#include <algorithm>

namespace engine {

ParticleSimulation::ParticleSimulation(Engine& engine)
    : engine_(engine), random_(engine.config().seed ^ 0x9e3779b97f4a7c15ull) {}

void ParticleSimulation::add(ParticleEffect& e) {
    for (const auto& r : effects_)
        if (r.get() == &e)
            return;
    effects_.push_back(&e);
}

void ParticleSimulation::remove(ParticleEffect& e) {
    effects_.erase(
        std::remove_if(effects_.begin(), effects_.end(),
                       [&](const Ref<ParticleEffect>& r) { return r.get() == &e || r.get() == nullptr; }),
        effects_.end());
}

void ParticleSimulation::afterRoutines() {
    const float dt = engine_.time().deltaTime;
    // A stop action may switch an effect off or destroy it while the list is walked.
    const auto effects = effectCopies_.copyOf(effects_);
    // Each entry is checked again here, because an effect simulated earlier in this loop may have
    // switched off or destroyed it.
    for (const auto& r : effects)
        if (ParticleEffect* e = r.get(); e && e->isActiveAndEnabled())
            e->simulate(dt);
}

} // namespace engine
