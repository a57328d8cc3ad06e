#include "engine/platform/sdl_audio_device.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr double kLeadSeconds = 0.06;     // queued ahead of the card
constexpr double kMaxQueueSeconds = 0.25; // never more, so a stall does not build latency
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kBytesPerFrame = sizeof(float) * AudioMixer::kChannels;
} // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound device: ") + SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = AudioMixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::kChannels;
    want.samples = 1024;
    want.callback = nullptr; // queue mode: we push from the main thread
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        error = std::string("no sound device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice());
    d->device_ = id;
    SDL_PauseAudioDevice(id, 0);
    return d;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::setVolumes(float music, float sound) {
    music_ = std::isfinite(music) ? std::clamp(music, 0.0f, 1.0f) : 1.0f;
    sound_ = std::isfinite(sound) ? std::clamp(sound, 0.0f, 1.0f) : 1.0f;
}

double SdlAudioDevice::queuedSeconds() const {
    return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / kBytesPerFrame / AudioMixer::kSampleRate;
}

void SdlAudioDevice::mixScaled(AudioMixer& mixer, std::size_t frames) {
    // The mixer knows no groups: for the span of this mix each playing source's volume is
    // scaled by its group's volume and put back right after. Nothing else runs in between.
    struct Saved {
        AudioSource* source;
        float volume;
    };
    std::vector<Saved> saved;
    if (music_ != 1.0f || sound_ != 1.0f)
        for (const AudioMixer::Voice& v : mixer.playingVoices()) {
            auto* s = const_cast<AudioSource*>(v.source);
            if (std::any_of(saved.begin(), saved.end(), [&](const Saved& x) { return x.source == s; }))
                continue;
            saved.push_back({s, s->volume});
            s->volume *= s->loop && s->clipSounding() ? music_ : sound_;
        }
    buffer_.resize(frames * AudioMixer::kChannels);
    mixer.mix(buffer_.data(), frames);
    for (const Saved& x : saved)
        x.source->volume = x.volume;
}

void SdlAudioDevice::frame(AudioMixer& mixer, float realSeconds) {
    // Slow frames need a longer lead, or the card runs dry between two of them.
    const double lead =
        std::clamp(2.0 * (std::isfinite(realSeconds) ? realSeconds : 0.0), kLeadSeconds, kMaxQueueSeconds);
    const double queued = queuedSeconds();
    if (queued >= lead)
        return;
    auto frames = static_cast<std::size_t>((lead - queued) * AudioMixer::kSampleRate);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kBlock);
        mixScaled(mixer, n);
        if (SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(n * kBytesPerFrame)) != 0) {
            Log::warning(std::string("sound device: ") + SDL_GetError());
            return;
        }
        frames -= n;
    }
}

} // namespace engine
