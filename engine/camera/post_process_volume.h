// Post-processing volumes: screen effects the renderer applies over the camera's image.
// A global volume applies everywhere; of several enabled global volumes the one of highest
// priority decides, scaled by its weight. The effect the game drives is chromatic aberration
// (colour fringes at the screen's edges), intensity 0..1.
#pragma once

#include "engine/core/component.h"

namespace engine {

class Engine;

struct ChromaticAberration {
    bool active = true;
    float intensity = 0.0f; // 0..1
};

class PostProcessVolume : public Behaviour {
public:
    bool isGlobal = true;
    float weight = 1.0f; // 0..1
    float priority = 0.0f;
    ChromaticAberration chromaticAberration;

    // The volume's chromatic aberration setting, for code that changes it every frame.
    ChromaticAberration* findChromaticAberration() { return &chromaticAberration; }
    void setChromaticAberrationIntensity(float value);

    // The chromatic aberration the renderer draws: the highest-priority enabled global volume
    // with an active setting, its intensity times its weight, both clamped to 0..1.
    static float effectiveChromaticAberration(const Engine& engine);
};

} // namespace engine
