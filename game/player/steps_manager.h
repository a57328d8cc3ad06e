// Footstep effects. Each foot carries a StepTrigger (step_trigger.h, a small trigger volume);
// the character carries one StepsManager that, per accepted step, leaves a footprint and a
// puff of dust or a splash and plays a step sound, with a minimum interval between steps.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/template_ref.h"

#include <vector>

namespace game {

class StepTrigger;

class StepsManager : public engine::Behaviour {
public:
    // Emitters: a live scene object is used as it is; an object template is replaced by a
    // copy under this manager at the first step.
    engine::TemplateRef Tracks;
    engine::TemplateRef Dust;
    engine::TemplateRef WaterSplash;
    float StepsVolume = 0.2f;
    float waitforNextStep = 0.2f;
    int DustParticles = 30;
    int GroundLayer = 0; // layer masks
    int WaterMask = 0;
    engine::Vec3 Scale{1.0f, 1.0f, 1.0f};
    std::vector<engine::AssetRef<engine::AudioClip>> clips;
    std::vector<engine::AssetRef<engine::AudioClip>> WaterClips;
    float trackOffset = 0.0085f;
    bool waitrack = false; // inside the minimum interval after a step
    bool active = true;

    void onEnable() override;

    void EnterStep(StepTrigger* foot, float wait);
    void EnableSteps(bool value);

private:
    engine::Routine clearWaitrack(float wait);
    void spawnEmitters();
    engine::RoutineHandle waitRoutine_;
};

} // namespace game
