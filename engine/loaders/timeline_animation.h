// The animation track of cut-scenes drives characters: clips of the bound character's own
// animation graph are sampled onto its bones while the track plays (bones no clip keys take
// their rest pose), the character's animator paused meanwhile and given the skeleton back when
// the track lets go.
#pragma once

#include "engine/timeline/timeline_system.h"

#include <map>
#include <memory>

namespace engine {

class Animator;

class AnimatorTimelineDriver final : public TimelineAnimationDriver {
public:
    void sample(GameObject& target, std::span<const TimelineAnimationSample> samples) override;
    void release(GameObject& target) override;

private:
    struct Driven {
        Ref<Animator> animator;
        bool wasEnabled = true;
    };
    // Keyed by the bound object's slot; a driven object that died simply drops out.
    std::map<std::uint32_t, Driven> driven_;
    std::map<std::string, bool> warned_;
};

} // namespace engine
