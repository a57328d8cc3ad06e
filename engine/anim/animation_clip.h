// Animation clips: a length, looping, root motion (a velocity in the character's local frame
// or a curve of the root's offset), keyframed local rotations and positions of named bones,
// and timed events that call an operation by name on the animated object's components.
// Times given to the queries below are a state's normalised time: 0 at the start, 1 at the
// end of the first loop, growing on through further loops.
#pragma once

#include "engine/math/math.h"

#include <string>
#include <vector>

namespace engine {

// Keys of one bone. Times are seconds in 0..length, ascending; a bone may have rotation
// keys, position keys or both. Bones are numbered by the graph that owns the clip.
struct BoneTrack {
    int bone = -1;
    std::vector<float> rotationTimes;
    std::vector<Quat> rotations;
    std::vector<float> positionTimes;
    std::vector<Vec3> positions;
};

enum class ClipEventArgument { None, Int, Float, String };

struct ClipEvent {
    float time = 0; // seconds into the clip
    std::string function;
    ClipEventArgument argument = ClipEventArgument::None;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct ClipRootMotion {
    Vec3 velocity{0.0f};       // metres per second in the character's local frame
    float angularVelocity = 0; // degrees per second about the vertical axis
    // The root's offset over the clip, local frame; when given it replaces velocity.
    std::vector<float> curveTimes;
    std::vector<Vec3> curvePositions;
    bool hasCurve() const { return !curveTimes.empty(); }
};

class AnimationClip {
public:
    std::string name;
    float length = 1;
    bool loop = false;
    ClipRootMotion rootMotion;
    std::vector<BoneTrack> tracks;
    std::vector<ClipEvent> events; // ascending time

    // Seconds into the clip at a normalised time: wraps for a looping clip, holds the last
    // frame of one that does not loop.
    float localTime(float normalizedTime) const;
    // Root motion between two normalised times (to ≥ from), in the character's local frame.
    Vec3 rootDisplacement(float fromNormalized, float toNormalized) const;
    float rootYaw(float fromNormalized, float toNormalized) const; // degrees
    // Appends the events whose time is passed going from one normalised time to the other:
    // each event once per loop, the start point included only when includeStart is set (the
    // first step after entering a state).
    void eventsBetween(float fromNormalized, float toNormalized, bool includeStart,
                       std::vector<const ClipEvent*>& out) const;
};

Quat sampleRotation(const BoneTrack& track, float seconds);
Vec3 samplePosition(const BoneTrack& track, float seconds);

} // namespace engine
