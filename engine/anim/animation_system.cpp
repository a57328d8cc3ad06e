#include "engine/anim/animation_system.h"

#include "engine/anim/animator.h"

#include <algorithm>

namespace engine {

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {}

void AnimationSystem::add(Animator& animator) {
    for (const auto& a : animators_)
        if (a.get() == &animator)
            return;
    animators_.emplace_back(&animator);
}

void AnimationSystem::remove(Animator& animator) {
    for (auto& a : animators_)
        if (a.get() == &animator) {
            a = nullptr;
            needsCompact_ = true;
        }
    if (!iterating_ && needsCompact_) {
        std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
        needsCompact_ = false;
    }
}

std::size_t AnimationSystem::animatorCount() const {
    return static_cast<std::size_t>(std::count_if(animators_.begin(), animators_.end(),
                                                  [](const Ref<Animator>& a) { return a.get() != nullptr; }));
}

void AnimationSystem::animate() {
    const float dt = engine_.time().deltaTime;
    iterating_ = true;
    // Animators enabled during this pass start with the next frame.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i].get();
        if (!a) {
            needsCompact_ = true;
            continue;
        }
        a->tick(dt);
    }
    iterating_ = false;
    if (needsCompact_) {
        std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
        needsCompact_ = false;
    }
}

} // namespace engine
