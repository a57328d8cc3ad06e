// Sounds are synthesised at load from small recipes, content/assets/sounds/NAME.json:
//
//   {
//     "length": 0.3,      // seconds; optional, default the end of the last layer; at most 30
//     "gain": 0.8,        // master gain 0..1, default 1
//     "layers": [         // mixed together
//       {"type": "tone", "wave": "sine", "frequency": 440, "frequencyEnd": 220,
//        "start": 0, "duration": 0.2, "gain": 0.5,
//        "envelope": {"attack": 0.01, "decay": 0.05, "sustain": 0.6, "release": 0.1}},
//       {"type": "noise", "color": "white", "lowpass": 3000, "duration": 0.05,
//        "repeat": 4, "interval": 0.25},
//       {"type": "notes", "wave": "triangle", "tempo": 120, "notes": "C4 E4 G4:2 - C5:0.5"}
//     ]
//   }
//
// Layers: "tone" (waves sine, square, triangle, saw; the frequency glides to frequencyEnd),
// "noise" (colours white and brown, an optional low-pass cut-off in Hz) and "notes" (a melody
// of note names with octave, "#" or "b", an optional ":beats" length, "-" for a rest; every
// note gets the envelope). Every layer may start later ("start"), repeat ("repeat" times,
// every "interval" seconds, default back to back) and take an ADSR envelope (default a
// click-free 5 ms attack and 10 ms release). Music tracks are notes layers played by a
// looping source.
//
// A recipe that is not valid JSON, lacks its layers, names an unknown layer type, wave,
// colour or note, or gives a value of the wrong type is refused: the error names the file
// and the field ("sounds/step.json: layers[1].wave: unknown wave \"sqare\""). Numbers out of
// range are clamped with a warning naming the file and the field; unknown fields are warned
// about too. Nothing throws.
#pragma once

#include "engine/audio/audio_clip.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

// NAME relative to content/assets/sounds (letters, digits, '_', '-', '.', '/'-separated
// folders; no "..", no leading '/'); the content directory is the running engine's.
std::shared_ptr<AudioClip> loadSoundRecipe(const std::string& name, std::string& error);
std::shared_ptr<AudioClip> loadSoundRecipeFile(const std::string& path, std::string& error);
// fileLabel names the source in messages; the clip is called clipName.
std::shared_ptr<AudioClip> parseSoundRecipe(std::string_view json, const std::string& clipName,
                                            const std::string& fileLabel, std::string& error);

} // namespace engine
