// Cut-scene timelines: a duration and tracks, each with a stream name by which the player
// binds it to a scene object. Track kinds:
//   animation     clips of the bound character's animation (applied by the animation driver)
//   activation    the bound object is switched on during its clips
//   transform     a path of keyed positions and rotations for the bound object
//   signal        named signals at times, delivered to the bound object's signal receivers
//   camera        clips of virtual cameras that override the bound camera brain
//   light, navAgent, screenFader, materialEmission, textSwitcher, timeDilation: the kit's
//                 ready-made tracks, with the clip defaults below
// Clips that overlap on a track blend across the overlap; easeIn/easeOut fade a clip's weight.
// Timelines are shared assets (AssetRef<TimelineAsset>), loaded from content/timelines.
// This module depends on engine/camera for the camera track.
#pragma once

#include "engine/math/math.h"

#include <string>
#include <variant>
#include <vector>

namespace engine {

enum class TimelineTrackKind {
    Animation,
    Activation,
    Transform,
    Signal,
    Camera,
    LightControl,
    NavAgentControl,
    ScreenFader,
    MaterialEmission,
    TextSwitcher,
    TimeDilation,
};

// The name of a kind as timeline files write it ("animation", "navAgent", ...).
const char* timelineTrackKindName(TimelineTrackKind kind);

// What happens to an activation track's object when the timeline stops.
enum class ActivationPostPlayback { LeaveAsIs, Active, Inactive, Revert };

struct AnimationClipData {
    std::string clip;  // animation clip name in the bound character's graph
    double clipIn = 0; // seconds into the animation clip at the timeline clip's start
    float speed = 1.0f;
};

struct ActivationClipData {};

struct CameraClipData {
    std::string camera; // path of the virtual camera, under the player's object or in the scene
};

struct LightControlClipData {
    Color color = Color::white();
    float intensity = 1.0f;
    float bounceIntensity = 1.0f;
    float range = 10.0f;
};

struct NavAgentClipData {
    std::string destination; // path of the object to walk to; empty uses destinationPosition
    Vec3 destinationPosition{0.0f};
};

struct ScreenFaderClipData {
    Color color = Color::black();
};

struct MaterialEmissionClipData {
    Color color = Color::white();
    float intensity = 1.0f;
    int materialIndex = 0;
    bool materialIndicesMustMatch = true;
};

struct TextSwitcherClipData {
    std::string text;
    Color color = Color::white();
    int fontSize = 14;
};

struct TimeDilationClipData {
    float timeScale = 1.0f;
};

using TimelineClipData = std::variant<AnimationClipData, ActivationClipData, CameraClipData,
                                      LightControlClipData, NavAgentClipData, ScreenFaderClipData,
                                      MaterialEmissionClipData, TextSwitcherClipData, TimeDilationClipData>;

struct TimelineClip {
    double start = 0;
    double duration = 1;
    double easeIn = 0;
    double easeOut = 0;
    // The effective fades: the authored eases, widened to any overlap with the neighbours.
    double blendIn = 0;
    double blendOut = 0;
    TimelineClipData data;

    double end() const { return start + duration; }
    // The clip's weight at time t: 0 outside [start, end], ramps over the fades.
    float weightAt(double t) const;
};

struct TimelineSignal {
    double time = 0;
    std::string name;
    // Also delivered when playback starts or jumps past it.
    bool retroactive = false;
};

struct TransformKey {
    double time = 0;
    Vec3 position{0.0f};
    Vec3 rotation{0.0f}; // Euler degrees
    bool hasRotation = false;
};

struct TimelineTrack {
    TimelineTrackKind kind = TimelineTrackKind::Activation;
    std::string name; // the stream name bindings use
    bool muted = false;
    std::vector<TimelineClip> clips;     // clip kinds, by start time
    std::vector<TimelineSignal> signals; // signal tracks, by time
    std::vector<TransformKey> keys;      // transform tracks, by time
    bool localSpace = false;             // transform tracks: keys are local to the parent
    ActivationPostPlayback postPlayback = ActivationPostPlayback::LeaveAsIs;
};

struct TimelineAsset {
    std::string name;
    double duration = 0;
    std::vector<TimelineTrack> tracks;

    // Sorts clips, signals and keys by time and works out the overlap blends.
    void finish();
};

} // namespace engine
