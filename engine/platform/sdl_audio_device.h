// The sound card behind the mixer: an SDL2 audio device in queue mode. Every game frame the
// device tops its queue up to a short lead (the card's own clock says how much it played), so
// the mixer runs on the main thread as it does with the null device and sources advance as
// the card plays them. The player's music and sound volumes scale the mix on top of the game's
// listener volume: looping clips count as music, everything else as sound.
#pragma once

#include "engine/audio/audio_mixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SdlAudioDevice final : public AudioDevice {
public:
    // Null with a reason when no sound device opens (the caller keeps the null device).
    static std::unique_ptr<SdlAudioDevice> open(std::string& error);
    ~SdlAudioDevice() override;

    const char* name() const override { return "sdl"; }
    void frame(AudioMixer& mixer, float realSeconds) override;

    void setVolumes(float music, float sound);
    float musicVolume() const { return music_; }
    float soundVolume() const { return sound_; }
    // Seconds of sound waiting in the queue.
    double queuedSeconds() const;

private:
    SdlAudioDevice() = default;
    void mixScaled(AudioMixer& mixer, std::size_t frames);

    std::uint32_t device_ = 0;
    std::vector<float> buffer_;
    float music_ = 1.0f;
    float sound_ = 1.0f;
};

} // namespace engine
