// ParticlesFist: the sparks of a fighter's fists and feet, played by the attack clips' events
// at the moment of impact (ShowFistParticles with the effect's index).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <vector>

namespace engine {
class ParticleEffect;
}

namespace game {

class ParticlesFist : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::ParticleEffect>> FistParticles;

    // Plays entry i; an index outside the list (negative too) or an empty entry plays nothing.
    void ShowFistParticles(int i);
};

} // namespace game
