// CarkillParticlesScriptable: the shared effects of shot cars, one asset for many cars
// (content/assets/vehicles/): the smoke a badly damaged car trails and its explosion.
#pragma once

#include "engine/reflect/template_ref.h"

namespace game {

struct CarkillParticlesScriptable {
    engine::TemplateRef SmokeParticles;   // spawned once, at half health
    engine::TemplateRef ExplodeParticles; // spawned when the car dies
};

} // namespace game
