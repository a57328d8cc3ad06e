// Loading timelines from content/timelines/NAME.json:
//
//   {
//     "duration": 12,   // seconds; optional, default the end of the last clip, signal or key
//     "tracks": [
//       {"type": "animation", "name": "Player",
//        "clips": [{"start": 0, "duration": 4, "clip": "Walk", "clipIn": 0, "speed": 1,
//                   "easeIn": 0.25, "easeOut": 0.25}]},
//       {"type": "activation", "name": "Door", "postPlayback": "revert",   // leaveAsIs, active,
//        "clips": [{"start": 1, "duration": 2}]},                          // inactive, revert
//       {"type": "transform", "name": "Car", "space": "world",             // or "local"
//        "keys": [{"time": 0, "position": [0, 0, 0], "rotation": [0, 90, 0]}]},
//       {"type": "signal", "name": "Events",
//        "signals": [{"time": 2.5, "signal": "Explode", "retroactive": false}]},
//       {"type": "camera", "name": "Camera", "clips": [{"start": 0, "duration": 4, "camera": "Cams/Wide"}]},
//       {"type": "light", "clips": [{"color": [1, 1, 1, 1], "intensity": 1, "bounceIntensity": 1, "range":
//       10, ...}]},
//       {"type": "navAgent", "clips": [{"destination": "Points/Door", ...}]},   // or [x, y, z]
//       {"type": "screenFader", "clips": [{"color": [0, 0, 0, 1], ...}]},
//       {"type": "materialEmission", "clips": [{"color": [1, 1, 1, 1], "intensity": 1,
//                                               "materialIndex": 0, "materialIndicesMustMatch": true, ...}]},
//       {"type": "textSwitcher", "clips": [{"text": "...", "color": [1, 1, 1, 1], "fontSize": 14, ...}]},
//       {"type": "timeDilation", "clips": [{"timeScale": 1, ...}]}
//     ]
//   }
//
// Every clip has start (default 0), duration (required, above 0), easeIn and easeOut; the
// kit's clips default to the values shown. "name" is the stream name (default the type),
// "muted" leaves a track out. A file that is not valid JSON, names an unknown track type,
// lacks a required field or gives a wrong or impossible value (a negative time, a colour
// that is not 3 or 4 numbers) is refused with the file and the field; unknown fields and
// clips that run past an explicit duration are warned about. Nothing throws.
#pragma once

#include "engine/timeline/timeline_asset.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

// NAME relative to content/timelines (letters, digits, '_', '-', '.', '/'-separated folders;
// no "..", no leading '/'); the content directory is the running engine's.
std::shared_ptr<TimelineAsset> loadTimeline(const std::string& name, std::string& error);
std::shared_ptr<TimelineAsset> loadTimelineFile(const std::string& path, std::string& error);
std::shared_ptr<TimelineAsset> parseTimeline(std::string_view json, const std::string& name,
                                             const std::string& fileLabel, std::string& error);

} // namespace engine
