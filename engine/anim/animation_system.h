// The animation subsystem: ticks every enabled animator once per frame in the engine's
// animate phase (after routines and tweens, before lateUpdate), with the scaled frame
// delta, in the order the animators were enabled.
//
// Culling: a windowed run's renderer tells it where each drawn frame was seen from (setView).
// An animator whose character is then off screen and farther than kCullDistance from the eye
// (and that allows it, Animator::cullWhenUnseen) still runs its state machines, callbacks,
// root motion and clip events, but leaves its skeleton's pose and its IK alone until it is seen
// again. Without a view (headless runs) nothing is culled.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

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

    static constexpr float kCullDistance = 15.0f;   // metres from the eye
    static constexpr float kCharacterRadius = 1.5f; // of the sphere around a character's middle
    void setView(const Mat4& viewProjection, Vec3 eye);
    void clearView() { hasView_ = false; }
    bool hasView() const { return hasView_; }
    // Whether the animator's pose is left alone this frame.
    bool culls(const Animator& animator) const;
    std::size_t culledLastFrame() const { return culledLastFrame_; }

private:
    friend class Animator;
    Engine& engine_;
    // Refs rather than pointers: an animator destroyed without being disabled reads as null.
    std::vector<Ref<Animator>> animators_;
    bool iterating_ = false;
    bool needsCompact_ = false;
    bool hasView_ = false;
    Vec4 planes_[6];
    Vec3 eye_{0.0f};
    std::size_t culledLastFrame_ = 0;
    std::size_t culledThisFrame_ = 0;
};

} // namespace engine
