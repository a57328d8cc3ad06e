/*
 * Keeps the list of enabled animators, ticks them in order, and decides whether a character is far
 * enough away and out of view for its pose to be skipped. Animators may be added or removed from
 * inside a tick, so animate() walks by index up to the size it started with, and the erasing of
 * emptied slots waits until the loop has ended. setView() stores the planes and eye that culls()
 * reads.
 */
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
            // Nulled rather than erased, so that the indices animate() is walking stay put.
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

void AnimationSystem::setView(const Mat4& m, Vec3 eye) {
    // The six planes of the view's frustum (normal xyz, offset w; inside is positive).
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    // A visible point has -w <= x <= w in clip space, so w + x and w - x give two opposite planes.
    planes_[0] = row(3) + row(0);
    planes_[1] = row(3) - row(0);
    planes_[2] = row(3) + row(1);
    planes_[3] = row(3) - row(1);
    planes_[4] = row(3) + row(2);
    planes_[5] = row(3) - row(2);
    for (Vec4& p : planes_) {
        const float len = glm::length(Vec3(p));
        // Unit normals turn the plane test into a distance in metres, comparable with
        // kCharacterRadius; a zero normal becomes a plane that every point passes.
        p = len > 0.0f ? p / len : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    eye_ = eye;
    hasView_ = true;
}

bool AnimationSystem::culls(const Animator& a) const {
    if (!hasView_ || !a.cullWhenUnseen)
        return false;
    const Vec3 centre = a.transform().position() + Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 d = centre - eye_;
    if (glm::dot(d, d) <= kCullDistance * kCullDistance)
        return false;
    // A centre 1.6 m behind one plane has its whole 1.5 m sphere outside; at 1.4 m the character
    // still counts as visible.
    for (const Vec4& p : planes_)
        if (glm::dot(Vec3(p), centre) + p.w < -kCharacterRadius)
            return true;
    return false;
}

void AnimationSystem::animate() {
    const float dt = engine_.time().deltaTime;
    culledLastFrame_ = culledThisFrame_;
    culledThisFrame_ = 0;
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
