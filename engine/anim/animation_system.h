// The animation subsystem: ticks every enabled animator once per frame in the engine's
// animate phase (after routines and tweens, before lateUpdate), with the scaled frame
// delta, in the order the animators were enabled.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <vector>

namespace engine {

class Animator;

class AnimationSystem : public Subsystem {
public:
    explicit AnimationSystem(Engine& engine);

    void animate() override;

    void add(Animator& animator);
    void remove(Animator& animator);
    std::size_t animatorCount() const;

private:
    Engine& engine_;
    // Refs rather than pointers: an animator destroyed without being disabled reads as null.
    std::vector<Ref<Animator>> animators_;
    bool iterating_ = false;
    bool needsCompact_ = false;
};

} // namespace engine
