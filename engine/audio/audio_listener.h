// The ears of the scene, usually on the main camera: positional sources are heard from its
// position and turned by its rotation. The global listener volume (0..1) scales everything
// the mixer plays; it belongs to the running engine.
#pragma once

#include "engine/core/component.h"

namespace engine {

class AudioListener : public Behaviour {
public:
    static float volume();
    static void setVolume(float value);

    void onEnable() override;
    void onDisable() override;
};

} // namespace engine
