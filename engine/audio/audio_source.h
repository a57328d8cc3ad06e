// A sound source on a scene object: plays its clip (once or looping) and any number of
// one-shots over it, at its volume, placed flat or in the world by its spatial blend
// (0 = the same in both ears at any distance, 1 = attenuated with distance from the listener
// and panned by direction). Playback advances as the mixer pulls sound, in real time: a
// paused game keeps its music.
//
// play() starts the clip from the beginning, or resumes it where it stopped after pause();
// stop() ends the clip and the one-shots; pause() holds both. Changing the clip (setClip)
// stops the old one. A source that is disabled or switched off stops.
//
// Pitch plays everything of the source faster (higher) or slower (lower), as a tape would:
// 2 is an octave up at twice the speed. It may change while the source plays (an engine's
// revs); between two samples the sound is interpolated.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/reflect/asset_ref.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class AudioSource : public Behaviour {
public:
    AssetRef<AudioClip> clip;
    float volume = 1.0f; // 0..1
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;   // play whenever the source is enabled
    float spatialBlend = 0.0f;  // 0..1
    float minDistance = 1.0f;   // full volume inside this distance
    float maxDistance = 500.0f; // no further attenuation beyond it
    float pitch = 1.0f;         // playback rate, kMinPitch..kMaxPitch

    static constexpr float kMinPitch = 0.05f;
    static constexpr float kMaxPitch = 4.0f;

    void play();
    void pause();
    void unPause();
    void stop();
    // Plays the clip once over whatever plays, at volume × volumeScale; it ignores loop.
    void playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    void playOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale = 1.0f) {
        playOneShot(oneShot.ptr, volumeScale);
    }

    void setClip(std::shared_ptr<AudioClip> newClip);
    void setClip(const AssetRef<AudioClip>& newClip);
    void setVolume(float v);
    void setSpatialBlend(float v);
    void setLoop(bool v) { loop = v; }
    void setPitch(float p); // clamped to kMinPitch..kMaxPitch; a non-finite value gives 1

    // The clip or a one-shot is sounding (false while paused).
    bool isPlaying() const;
    bool isPaused() const { return rt_.paused; }
    // Position in the clip, seconds. Setting it while stopped sets where play() starts.
    float time() const;
    void setTime(float seconds);
    std::size_t oneShotCount() const { return rt_.oneShots.size(); }
    // The clip is playing and not paused.
    bool clipSounding() const { return mainActive() && !rt_.paused; }
    std::vector<const AudioClip*> soundingOneShots() const;

    // Adds the next frames of this source into interleaved stereo out, at these channel gains
    // (volume, listener and placement included), and advances its playback.
    void render(float* out, std::size_t frames, float gainLeft, float gainRight);
    float effectiveVolume() const;

    // A voice as it stood at the start of a block, with its gains: enough to mix the block later.
    struct BlockVoice {
        std::shared_ptr<AudioClip> clip;
        std::size_t position = 0;
        float fraction = 0.0f;
        float rate = 1.0f;
        bool loop = false;
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
    };
    // Advances playback exactly as render() does, without making sound. Each voice that would
    // have sounded goes into `voices` (when given), in the order render() mixes them.
    void advance(std::size_t frames, float gainLeft, float gainRight, std::vector<BlockVoice>* voices);
    // Whether anything would sound or move in render(): a source with nothing playing costs a
    // mixer that only advances nothing.
    bool hasVoices() const { return rt_.playing || !rt_.oneShots.empty(); }
    // Adds a recorded voice's frames into out, as render() would have.
    static void mixBlockVoice(const BlockVoice& v, float* out, std::size_t frames);

    void onEnable() override;
    void onDisable() override;

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        std::size_t position = 0;
        float fraction = 0.0f; // how far past `position` playback is, with a pitch
        float volumeScale = 1.0f;
        bool held = false; // paused with the source; one-shots started later play on
    };
    // Mixes one voice; returns false once a non-looping voice has ended.
    static bool renderVoice(Voice& v, bool looping, float rate, float* out, std::size_t frames, float gl,
                            float gr);
    float rate() const;
    bool mainActive() const;
    void record(const AudioClip& c, bool oneShot);

    struct Runtime {
        Voice main;
        bool playing = false;
        bool paused = false;
        std::size_t startOffset = 0;
        std::vector<Voice> oneShots;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
