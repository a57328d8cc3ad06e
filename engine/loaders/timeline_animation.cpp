/*
 * Poses a character from cut-scene clips while its own animator is switched off. On each sample
 * call the weighted clips are first blended into a temporary pose per bone, then written to the
 * bones in one pass. The first call for a target records whether its animator was enabled, and
 * release puts that state back, so each driven target needs a release when its track ends.
 */
#include "engine/loaders/timeline_animation.h"

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

#include <vector>

namespace engine {

void AnimatorTimelineDriver::sample(GameObject& target, std::span<const TimelineAnimationSample> samples) {
    Animator* animator = target.getComponentInChildren<Animator>(true);
    const AnimatorController* graph = animator ? animator->controller.ptr.get() : nullptr;
    if (!graph) {
        // Reading the map creates a false entry, so each path warns once and not on every frame.
        // Nothing is added to driven_ here, so a later release does nothing.
        if (!warned_[target.path()])
            Log::warning("cut-scene animation track: \"" + target.path() + "\" has no animator with a graph");
        warned_[target.path()] = true;
        return;
    }
    auto [it, added] = driven_.try_emplace(target.slotIndex());
    // Runs on the first sample, or when the slot now leads to another animator. Recording
    // wasEnabled on every call would store the false set below, and release would then leave the
    // animator off.
    if (added || it->second.animator.get() != animator) {
        it->second.animator = animator;
        it->second.wasEnabled = animator->enabled();
        // The track owns the pose while it plays.
        animator->setEnabled(false);
    }
    // Blend the samples bone by bone: each sample pulls the pose towards its clip by its share
    // of the weight so far.
    struct BonePose {
        Transform* bone = nullptr;
        Quat rotation{1, 0, 0, 0};
        Vec3 position{0.0f};
        float rotationWeight = 0, positionWeight = 0;
    };
    std::vector<BonePose> poses(graph->bones.size());
    for (const TimelineAnimationSample& s : samples) {
        const int c = graph->findClip(s.clip);
        if (c < 0) {
            const std::string key = target.path() + "#" + s.clip;
            if (!warned_[key])
                Log::warning("cut-scene animation track: the graph of \"" + target.path() +
                             "\" has no clip \"" + s.clip + "\"");
            warned_[key] = true;
            continue;
        }
        // Written as a negated comparison so that a NaN weight is skipped along with zero and
        // negative ones.
        if (!(s.weight > 0.0f))
            continue;
        const AnimationClip& clip = graph->clips[static_cast<std::size_t>(c)];
        // localTime takes the position in clip lengths: 3 seconds into a 2-second clip is 1.5. A
        // clip without length is sampled at 0.
        const float t = clip.localTime(clip.length > 0 ? static_cast<float>(s.time) / clip.length : 0.0f);
        for (const BoneTrack& track : clip.tracks) {
            if (track.bone < 0 || track.bone >= static_cast<int>(poses.size()))
                continue;
            BonePose& p = poses[static_cast<std::size_t>(track.bone)];
            if (!p.bone)
                p.bone = animator->boneTransform(graph->bones[static_cast<std::size_t>(track.bone)]);
            if (!p.bone)
                continue;
            // Rotation and position keep separate weights because a track may key only one of
            // them.
            if (!track.rotations.empty()) {
                const Quat q = sampleRotation(track, t);
                p.rotationWeight += s.weight;
                // The first sample is taken whole, so the identity start value never mixes in;
                // later ones blend by their share. Weights 1, 1 and 2 give factors of 1/2 and then
                // 2/4, so weights need not add up to 1.
                p.rotation =
                    p.rotationWeight == s.weight ? q : slerp(p.rotation, q, s.weight / p.rotationWeight);
            }
            if (!track.positions.empty()) {
                const Vec3 v = samplePosition(track, t);
                p.positionWeight += s.weight;
                p.position =
                    p.positionWeight == s.weight ? v : lerp(p.position, v, s.weight / p.positionWeight);
            }
        }
    }
    // Bones the clips leave alone take the rest pose, as the animator's own base layer gives
    // them: a walk that ends in an idle that keys only the arms does not leave the legs in stride.
    for (std::size_t b = 0; b < poses.size(); ++b) {
        BonePose& p = poses[b];
        Vec3 restPosition;
        Quat restRotation;
        const bool hasRest = animator->restPose(static_cast<int>(b), restPosition, restRotation);
        if (!p.bone)
            p.bone = hasRest ? animator->boneTransform(graph->bones[b]) : nullptr;
        if (!p.bone)
            continue;
        // A part that no clip keyed takes its rest value, or stays as it is when the bone has
        // none. With no usable samples this puts the whole skeleton in its rest pose.
        if (p.rotationWeight > 0)
            p.bone->setLocalRotation(p.rotation);
        else if (hasRest)
            p.bone->setLocalRotation(restRotation);
        if (p.positionWeight > 0)
            p.bone->setLocalPosition(p.position);
        else if (hasRest)
            p.bone->setLocalPosition(restPosition);
    }
}

// Restores the enabled state only and leaves the bones as last posed. An unknown or already
// released target is ignored.
void AnimatorTimelineDriver::release(GameObject& target) {
    auto it = driven_.find(target.slotIndex());
    if (it == driven_.end())
        return;
    if (Animator* a = it->second.animator.get())
        a->setEnabled(it->second.wasEnabled);
    driven_.erase(it);
}

} // namespace engine
