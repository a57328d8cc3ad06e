// The software mixer: every enabled audio source, placed relative to the listener and scaled
// by the global listener volume, summed into float stereo frames at 48 kHz on demand. An
// audio device pulls the frames; the null device of headless runs advances every source by one
// frame's worth per game frame (real time, so a time scale of 0 does not stop the music)
// without mixing anything, which keeps every source's play position moving exactly as a sound
// card would. Of such a block only what sounded is remembered, so that its peak can still be
// told when asked. The mixer also remembers what started playing, for tests and the debug
// overlay.
//
// Main thread only: a device that plays on a sound card queues the frames it pulls from the
// main thread rather than mixing in its own callback.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class AudioListener;
class AudioMixer;
class AudioSource;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual const char* name() const = 0;
    // Once per game frame, with the real time that passed.
    virtual void frame(AudioMixer& mixer, float realSeconds) = 0;
};

class NullAudioDevice final : public AudioDevice {
public:
    const char* name() const override { return "null"; }
    void frame(AudioMixer& mixer, float realSeconds) override;

private:
    double pending_ = 0.0;
};

class AudioMixer : public Subsystem {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    explicit AudioMixer(Engine& engine);
    ~AudioMixer() override;
    int order() const override { return 20; }
    void afterRoutines() override;
    void shutdown() override;

    // Writes frames of interleaved stereo (2 × frames floats, each -1..1) and advances every
    // playing source by that much.
    void mix(float* out, std::size_t frames);
    // Advances every playing source by that many frames as mix() would, without the sound.
    void advance(std::size_t frames);

    float listenerVolume() const { return listenerVolume_; }
    void setListenerVolume(float volume); // clamped to 0..1

    void setDevice(std::unique_ptr<AudioDevice> device); // null restores the null device
    AudioDevice& device() { return *device_; }

    std::uint64_t framesMixed() const { return framesMixed_; }
    double mixedSeconds() const { return static_cast<double>(framesMixed_) / kSampleRate; }
    // Largest absolute sample of the last mix (or advance, mixed now from what it remembered).
    float lastPeak() const;

    struct Voice {
        const AudioSource* source;
        std::string clip;
        bool oneShot;
    };
    // What sounds now: the clips and one-shots of every playing source.
    std::vector<Voice> playingVoices() const;

    struct PlayRecord {
        std::string clip;
        std::string source; // the source object's path
        bool oneShot;
        double at; // mixer time, seconds
    };
    // The most recent starts (the last 256), oldest first.
    const std::deque<PlayRecord>& history() const { return history_; }

    void add(AudioSource& s);
    void remove(AudioSource& s);
    void add(AudioListener& l);
    void remove(AudioListener& l);
    void notePlay(const AudioSource& s, const AudioClip& clip, bool oneShot);

private:
    void gainsFor(const AudioSource& s, float& left, float& right) const;

    Engine& engine_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<AudioListener>> listeners_;
    std::deque<PlayRecord> history_;
    float listenerVolume_ = 1.0f;
    std::uint64_t framesMixed_ = 0;
    mutable float lastPeak_ = 0.0f;
    // The voices of the last advanced block and its length; its peak is mixed on demand.
    mutable std::vector<AudioSource::BlockVoice> lastBlock_;
    mutable std::vector<float> peakScratch_;
    std::size_t lastBlockFrames_ = 0;
    mutable bool peakPending_ = false;
};

} // namespace engine
