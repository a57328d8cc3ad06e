/*
 * Prepares timeline data for playback and answers how strongly a clip counts at a given time.
 * finish() must run after the tracks are filled, because weightAt() reads the blends that it works
 * out, not the authored eases.
 */
#include "engine/timeline/timeline_asset.h"

#include <algorithm>

namespace engine {

const char* timelineTrackKindName(TimelineTrackKind kind) {
    switch (kind) {
    case TimelineTrackKind::Animation:
        return "animation";
    case TimelineTrackKind::Activation:
        return "activation";
    case TimelineTrackKind::Transform:
        return "transform";
    case TimelineTrackKind::Signal:
        return "signal";
    case TimelineTrackKind::Camera:
        return "camera";
    case TimelineTrackKind::LightControl:
        return "light";
    case TimelineTrackKind::NavAgentControl:
        return "navAgent";
    case TimelineTrackKind::ScreenFader:
        return "screenFader";
    case TimelineTrackKind::MaterialEmission:
        return "materialEmission";
    case TimelineTrackKind::TextSwitcher:
        return "textSwitcher";
    case TimelineTrackKind::TimeDilation:
        return "timeDilation";
    }
    return "unknown";
}

float TimelineClip::weightAt(double t) const {
    if (t < start || t > end())
        return 0.0f;
    double w = 1.0;
    if (blendIn > 0 && t < start + blendIn)
        w = (t - start) / blendIn;
    // The smaller ramp wins where the fades meet. For a clip from 0 to 4 with blendOut 2, t = 3
    // gives (4 - 3) / 2 = 0.5.
    if (blendOut > 0 && t > end() - blendOut)
        w = std::min(w, (end() - t) / blendOut);
    return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

void TimelineAsset::finish() {
    for (TimelineTrack& track : tracks) {
        // A stable sort keeps entries with equal times in their authored order.
        std::stable_sort(track.clips.begin(), track.clips.end(),
                         [](const TimelineClip& a, const TimelineClip& b) { return a.start < b.start; });
        std::stable_sort(track.signals.begin(), track.signals.end(),
                         [](const TimelineSignal& a, const TimelineSignal& b) { return a.time < b.time; });
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const TransformKey& a, const TransformKey& b) { return a.time < b.time; });
        for (TimelineClip& c : track.clips) {
            // The blends start over from the eases on each call, so finish() can be repeated after
            // an edit.
            c.blendIn = std::clamp(c.easeIn, 0.0, c.duration);
            c.blendOut = std::clamp(c.easeOut, 0.0, c.duration);
        }
        for (std::size_t i = 1; i < track.clips.size(); ++i) {
            TimelineClip& prev = track.clips[i - 1];
            TimelineClip& cur = track.clips[i];
            // Only neighbours in start order are compared, hence the sort first. Clips 0..4 and
            // 3..8 overlap by min(4, 8) - 3 = 1 second.
            const double overlap = std::min(prev.end(), cur.end()) - cur.start;
            if (overlap > 0) {
                cur.blendIn = std::max(cur.blendIn, overlap);
                prev.blendOut = std::max(prev.blendOut, overlap);
            }
        }
    }
}

} // namespace engine
