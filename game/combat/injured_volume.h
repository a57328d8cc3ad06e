// InjuredVolume: the injured player's pulsing colour fringes. While its object is active, a
// plain number runs 1 → 0 → 1 … over 3 s a way (linear), and each frame it becomes the chromatic
// aberration intensity of the scene's global post-processing volume. Switched off, the
// fringes go with it (intensity 0).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {
class PostProcessVolume;
struct ChromaticAberration;
} // namespace engine

namespace game {

class InjuredVolume : public engine::Behaviour {
public:
    engine::Ref<engine::PostProcessVolume> GlobalVolume;
    bool effectStarting = true; // authored; nothing reads it
    float NormalizeValue = 0.0f;

    void onEnable() override;
    void onDisable() override;
    void update() override;

    void EffectValue(float val);

    // The chromatic aberration setting of GlobalVolume (null without a volume).
    engine::ChromaticAberration* Chromatic() const;

private:
    engine::Tween pulse_;
};

} // namespace game
