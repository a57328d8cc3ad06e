// StepTrigger: the small trigger volume on a foot. A step it senses goes to the character's
// StepsManager; it also carries the foot's step sound source.
#pragma once

#include "engine/core/component.h"
#include "game/player/steps_manager.h"

namespace engine {
class AudioSource;
class Collider;
} // namespace engine

namespace game {

// Used directly as the step sound's spatial blend.
enum class SoundType { TwoDimensionSound = 0, ThreeDimensionSound = 1 };

class StepTrigger : public engine::Behaviour {
public:
    SoundType m_SoundType = SoundType::TwoDimensionSound;
    engine::Ref<StepsManager> _StepsManager;
    engine::Ref<engine::AudioSource> StepAudio;
    float Wait = 0.2f; // minimum interval after a step of this foot
    bool hastrack = false;

    bool HasTrack() const { return hastrack; }

    void awake() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};

} // namespace game
