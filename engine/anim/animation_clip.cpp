/*
 * Evaluates animation clips: bone poses at a moment, and root movement, turning and events over an
 * interval. Bone tracks and root curves are sampled in seconds, whereas the clip's own methods
 * take normalised time, where 1 is one clip length and, for a looping clip, the whole part counts
 * loops; localTime() converts between the two. The interval methods keep no state, so the caller
 * passes the previous and current times, and adjoining intervals add up without gaps.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Index of the first key after t, so that keys [i-1, i] bracket it.
std::size_t bracket(const std::vector<float>& times, float t) {
    // Needs ascending times. For keys 0, 1, 2 and t = 1 it gives 2, so a key exactly at t is the
    // left one; 0 means before the first key, and the size means at or past the last.
    return static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
}

// q and -q are the same rotation, so b is negated when the dot product is negative, to blend the
// short way round. Normalising restores the unit length that a linear blend loses.
Quat nlerpShortest(const Quat& a, Quat b, float t) {
    if (glm::dot(a, b) < 0.0f)
        b = -b;
    return glm::normalize(
        Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}

float clampUnit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Seconds of clip played between two normalised times.
float playedSeconds(const AnimationClip& clip, float from, float to) {
    // With a length of 2 s, going from 0.9 to 2.1 plays 2.4 s when looping, but only 0.2 s when
    // the clip stops at its end.
    if (clip.loop)
        return (to - from) * clip.length;
    return (clampUnit(to) - clampUnit(from)) * clip.length;
}

// Needs at least one key, which rootDisplacement() ensures by testing hasCurve() first. Outside
// the keys the end position holds.
Vec3 sampleCurve(const ClipRootMotion& rm, float t) {
    const std::size_t i = bracket(rm.curveTimes, t);
    if (i == 0)
        return rm.curvePositions.front();
    if (i >= rm.curveTimes.size())
        return rm.curvePositions.back();
    const float t0 = rm.curveTimes[i - 1];
    const float t1 = rm.curveTimes[i];
    const float u = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f;
    return rm.curvePositions[i - 1] + (rm.curvePositions[i] - rm.curvePositions[i - 1]) * u;
}

} // namespace

// The track must have a rotation key; t is in seconds, and the end keys hold outside their range.
Quat sampleRotation(const BoneTrack& track, float t) {
    const auto& times = track.rotationTimes;
    const std::size_t i = bracket(times, t);
    if (i == 0)
        return track.rotations.front();
    if (i >= times.size())
        return track.rotations.back();
    const float t0 = times[i - 1];
    const float t1 = times[i];
    const float u = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f;
    return nlerpShortest(track.rotations[i - 1], track.rotations[i], u);
}

Vec3 samplePosition(const BoneTrack& track, float t) {
    const auto& times = track.positionTimes;
    const std::size_t i = bracket(times, t);
    if (i == 0)
        return track.positions.front();
    if (i >= times.size())
        return track.positions.back();
    const float t0 = times[i - 1];
    const float t1 = times[i];
    const float u = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f;
    return track.positions[i - 1] + (track.positions[i] - track.positions[i - 1]) * u;
}

float AnimationClip::localTime(float normalizedTime) const {
    // 2.25 and -0.75 both land a quarter of the way in. Exactly 1 wraps to the start here, while a
    // clip that doesn't loop stays at its end.
    if (loop)
        return (normalizedTime - std::floor(normalizedTime)) * length;
    return clampUnit(normalizedTime) * length;
}

Vec3 AnimationClip::rootDisplacement(float from, float to) const {
    if (!rootMotion.hasCurve())
        return rootMotion.velocity * playedSeconds(*this, from, to);
    if (!loop)
        return sampleCurve(rootMotion, clampUnit(to) * length) -
               sampleCurve(rootMotion, clampUnit(from) * length);
    // For 2 m per loop at an even pace, 0.9 to 1.2 crosses one boundary: 2 + 0.4 - 1.8 = 0.6 m.
    // Without the whole loops the root would jump back at each wrap.
    const float wholeLoops = std::floor(to) - std::floor(from);
    const Vec3 perLoop = sampleCurve(rootMotion, length) - sampleCurve(rootMotion, 0.0f);
    return perLoop * wholeLoops + sampleCurve(rootMotion, localTime(to)) -
           sampleCurve(rootMotion, localTime(from));
}

float AnimationClip::rootYaw(float from, float to) const {
    return rootMotion.angularVelocity * playedSeconds(*this, from, to);
}

// Appends to out without clearing it; the pointers refer into this clip's events. The start is
// normally excluded and the end included, so an event on the border of two frames is reported
// once.
void AnimationClip::eventsBetween(float from, float to, bool includeStart,
                                  std::vector<const ClipEvent*>& out) const {
    if (events.empty() || to < from || length <= 0.0f)
        return;
    // A frame long enough to cover many loops still reports only the last few of them.
    constexpr float kMaxLoops = 4.0f;
    if (loop && to - from > kMaxLoops) {
        from = to - kMaxLoops;
        // The new start is an arbitrary cut, and including it could report an event there a fifth
        // time.
        includeStart = false;
    }
    const auto passes = [&](float at) { return (includeStart ? at >= from : at > from) && at <= to; };
    if (!loop) {
        for (const ClipEvent& e : events)
            if (passes(e.time / length))
                out.push_back(&e);
        return;
    }
    // Tries each event in every loop touched: from 0.9 to 1.2, an event at a tenth of the clip
    // fails as 0.1 and passes as 1.1.
    for (float k = std::floor(from); k <= std::floor(to); k += 1.0f)
        for (const ClipEvent& e : events)
            if (passes(k + e.time / length))
                out.push_back(&e);
}

} // namespace engine
