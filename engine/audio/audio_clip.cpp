/*
 * Holds a named run of samples and finds its peak, the largest absolute value, or 0 when empty.
 */
#include "engine/audio/audio_clip.h"

#include <cmath>
#include <utility>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples)
    : name_(std::move(name)), samples_(std::move(samples)) {}

float AudioClip::peak() const {
    float p = 0.0f;
    // Taking magnitudes lets negative swings count: 0.2 and -0.7 give 0.7.
    for (float s : samples_)
        p = std::fmax(p, std::fabs(s));
    return p;
}

} // namespace engine
