/*
 * Turns trigger contacts of a foot into steps for the StepsManager found among its parents, and
 * prepares the audio source on which that manager plays the sound. hastrack records whether the
 * foot is in contact, and the manager reads it to tell a new step from a continuing one.
 */
#include "game/player/step_trigger.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void StepTrigger::awake() {
    _StepsManager = gameObject().getComponentInParent<StepsManager>(true);
    StepAudio = gameObject().getComponent<AudioSource>();
    if (!StepAudio)
        StepAudio = &gameObject().addComponent<AudioSource>();
    AudioSource& source = *StepAudio;
    source.setSpatialBlend(static_cast<float>(m_SoundType));
    // The volume is copied once, so a later change of StepsVolume does not reach this source.
    if (StepsManager* manager = _StepsManager.get())
        source.setVolume(manager->StepsVolume);
}

void StepTrigger::onTriggerEnter(Collider&) {
    // Must run before hastrack is set: EnterStep ignores a foot that already has its track, so the
    // other order would silence every step.
    if (StepsManager* manager = _StepsManager.get())
        manager->EnterStep(this, Wait);
    hastrack = true;
}

void StepTrigger::onTriggerExit(Collider&) {
    hastrack = false;
}

KARVOSSA_REFLECT(StepTrigger) {
    reflect::Enum<SoundType>("SoundType", {{"TwoDimensionSound", 0}, {"ThreeDimensionSound", 1}});
    reflect::Class<StepTrigger>("StepTrigger")
        .base<Behaviour>()
        .field("m_SoundType", &StepTrigger::m_SoundType)
        .field("_StepsManager", &StepTrigger::_StepsManager)
        .field("StepAudio", &StepTrigger::StepAudio)
        .field("Wait", &StepTrigger::Wait)
        .field("hastrack", &StepTrigger::hastrack)
        .property("HasTrack", &StepTrigger::HasTrack);
}

} // namespace game
