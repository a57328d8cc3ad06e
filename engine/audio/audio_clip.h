// A sound held in memory: mono float samples at the mixer's rate (48 kHz). Clips are shared
// assets (AssetRef<AudioClip>): loaded once per run from their recipes and never changed.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    static constexpr int kSampleRate = 48000;

    AudioClip(std::string name, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int frequency() const { return kSampleRate; }
    int channels() const { return 1; }
    std::size_t sampleCount() const { return samples_.size(); }
    float length() const { return static_cast<float>(samples_.size()) / static_cast<float>(kSampleRate); }
    std::span<const float> samples() const { return samples_; }
    // Largest absolute sample value.
    float peak() const;

private:
    std::string name_;
    std::vector<float> samples_;
};

} // namespace engine
