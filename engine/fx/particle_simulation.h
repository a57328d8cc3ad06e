// The effects module's hook into the frame: it simulates every enabled particle effect once
// per frame after routines, on game time. Particles draw from their own random source
// (seeded from the run's seed), so effects never change the game's random sequence.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref_list.h"
#include "engine/core/random.h"

#include <vector>

namespace engine {

class ParticleEffect;

class ParticleSimulation : public Subsystem {
public:
    explicit ParticleSimulation(Engine& engine);
    int order() const override { return 30; }
    void afterRoutines() override;

    void add(ParticleEffect& e);
    void remove(ParticleEffect& e);
    Random& random() { return random_; }
    std::size_t effectCount() const { return effects_.size(); }

private:
    Engine& engine_;
    Random random_;
    std::vector<Ref<ParticleEffect>> effects_;
    ScratchVectors<Ref<ParticleEffect>> effectCopies_;
};

} // namespace engine
