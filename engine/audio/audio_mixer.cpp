/*
 * Once per frame the device is handed the unscaled frame time and moves the sources on through
 * mix() or, as the null device does, advance(). Both take gains from gainsFor(); mix() writes
 * sound, while advance() records the voices so that lastPeak() can mix that block on demand.
 * Sources and listeners register when enabled, and the Refs that hold them are tested for null
 * before use.
 */
#include "engine/audio/audio_mixer.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/ref_list.h"
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr std::size_t kHistory = 256;
constexpr std::size_t kBlock = 1024;
// A frame that took longer than this (a debugger stop) skips the rest of the sound instead of
// mixing it all at once.
constexpr float kMaxFrameSeconds = 1.0f;


} // namespace

void NullAudioDevice::frame(AudioMixer& mixer, float realSeconds) {
    // The negated test turns away NaN along with zero and negative times.
    if (!(realSeconds > 0.0f))
        return;
    // The part of a frame left over is carried to the next call: 1/144 s owes 333.33 frames, so
    // 333 are advanced and 0.33 waits.
    pending_ += static_cast<double>(std::min(realSeconds, kMaxFrameSeconds)) * AudioMixer::kSampleRate;
    auto frames = static_cast<std::size_t>(pending_);
    pending_ -= static_cast<double>(frames);
    // 2500 frames go as 1024, 1024 and 452; lastPeak() then speaks for the 452, since advance()
    // forgets the block before.
    while (frames > 0) {
        const std::size_t n = std::min(frames, kBlock);
        mixer.advance(n);
        frames -= n;
    }
}

AudioMixer::AudioMixer(Engine& engine) : engine_(engine), device_(std::make_unique<NullAudioDevice>()) {}

AudioMixer::~AudioMixer() = default;

void AudioMixer::afterRoutines() {
    device_->frame(*this, engine_.time().unscaledDeltaTime);
}

// Replacing the device destroys the old one here, before the mixer's own destructor runs.
void AudioMixer::shutdown() {
    device_ = std::make_unique<NullAudioDevice>();
}

void AudioMixer::setListenerVolume(float volume) {
    listenerVolume_ = clamp01(isFinite(volume) ? volume : 0.0f);
}

void AudioMixer::setDevice(std::unique_ptr<AudioDevice> device) {
    device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
}

void AudioMixer::add(AudioSource& s) {
    addUnique(sources_, s);
}
void AudioMixer::remove(AudioSource& s) {
    removeItem(sources_, s);
}
void AudioMixer::add(AudioListener& l) {
    addUnique(listeners_, l);
}
void AudioMixer::remove(AudioListener& l) {
    removeItem(listeners_, l);
}

// A source without a game object is noted with an empty path.
void AudioMixer::notePlay(const AudioSource& s, const AudioClip& clip, bool oneShot) {
    if (history_.size() >= kHistory)
        history_.pop_front();
    history_.push_back(
        {clip.name(), s.attached() ? s.gameObject().path() : std::string(), oneShot, mixedSeconds()});
}

// Mixes flat and placed gains by the blend. With blend 0.5, minDistance 1 and a source 4 units
// straight to the right, attenuation is 0.25 and pan is 1, so left is 0.5 + 0.5 × 0 = 0.5 and
// right is 0.5 + 0.5 × 0.25 = 0.625, both times the volume.
void AudioMixer::gainsFor(const AudioSource& s, float& left, float& right) const {
    const float volume = s.effectiveVolume() * listenerVolume_;
    const float blend = clamp01(isFinite(s.spatialBlend) ? s.spatialBlend : 0.0f);
    float placedLeft = 1.0f;
    float placedRight = 1.0f;
    if (blend > 0.0f) {
        Vec3 ear{0.0f};
        Vec3 right3 = vec3::right;
        // The first enabled listener wins; with none, the ear stays at the origin.
        for (const auto& r : listeners_)
            if (AudioListener* l = r.get(); l && l->isActiveAndEnabled()) {
                ear = l->transform().position();
                right3 = l->transform().right();
                break;
            }
        const Vec3 offset = s.transform().position() - ear;
        // The 0.01 floor keeps the attenuation defined, and maxD may not fall below minD because
        // std::clamp needs ordered bounds.
        const float minD = std::max(isFinite(s.minDistance) ? s.minDistance : 1.0f, 0.01f);
        const float maxD = std::max(isFinite(s.maxDistance) ? s.maxDistance : minD, minD);
        const float d = std::clamp(glm::length(offset), minD, maxD);
        // Inverse-distance roll-off; a source beside the listener is panned to that ear.
        const float attenuation = minD / d;
        // A source on top of the listener has no direction; it is centred instead of dividing by
        // zero.
        const float pan = glm::length(offset) > 1e-6f
                              ? clamp(glm::dot(offset / glm::length(offset), right3), -1.0f, 1.0f)
                              : 0.0f;
        placedLeft = attenuation * std::min(1.0f, 1.0f - pan);
        placedRight = attenuation * std::min(1.0f, 1.0f + pan);
    }
    left = volume * ((1.0f - blend) + blend * placedLeft);
    right = volume * ((1.0f - blend) + blend * placedRight);
}

void AudioMixer::mix(float* out, std::size_t frames) {
    if (!out || frames == 0)
        return;
    // render() adds to the buffer, so it has to start silent.
    std::fill(out, out + frames * kChannels, 0.0f);
    for (const auto& r : sources_) {
        AudioSource* s = r.get();
        if (!s)
            continue;
        float gl = 0.0f;
        float gr = 0.0f;
        gainsFor(*s, gl, gr);
        s->render(out, frames, gl, gr);
    }
    float peak = 0.0f;
    // Clamping follows the whole sum, so loud sources may cancel out before the limit applies.
    for (std::size_t i = 0; i < frames * kChannels; ++i) {
        const float v = std::clamp(out[i], -1.0f, 1.0f);
        out[i] = v;
        peak = std::max(peak, std::fabs(v));
    }
    lastPeak_ = peak;
    // A real mix replaces any block still waiting to have its peak worked out.
    peakPending_ = false;
    framesMixed_ += frames;
}

void AudioMixer::advance(std::size_t frames) {
    if (frames == 0)
        return;
    lastBlock_.clear();
    for (const auto& r : sources_) {
        AudioSource* s = r.get();
        if (!s || !s->hasVoices())
            continue;
        float gl = 0.0f;
        float gr = 0.0f;
        gainsFor(*s, gl, gr);
        s->advance(frames, gl, gr, &lastBlock_);
    }
    lastBlockFrames_ = frames;
    peakPending_ = true;
    framesMixed_ += frames;
}

// Works on the recorded copies, so asking does not move playback; the result is kept until the
// next block.
float AudioMixer::lastPeak() const {
    if (peakPending_) {
        // The block as mix() would have made it: the same voices, gains and order.
        peakScratch_.assign(lastBlockFrames_ * kChannels, 0.0f);
        for (const AudioSource::BlockVoice& v : lastBlock_)
            AudioSource::mixBlockVoice(v, peakScratch_.data(), lastBlockFrames_);
        float peak = 0.0f;
        for (float v : peakScratch_)
            peak = std::max(peak, std::fabs(std::clamp(v, -1.0f, 1.0f)));
        lastPeak_ = peak;
        peakPending_ = false;
    }
    return lastPeak_;
}

std::vector<AudioMixer::Voice> AudioMixer::playingVoices() const {
    std::vector<Voice> out;
    for (const auto& r : sources_) {
        const AudioSource* s = r.get();
        if (!s)
            continue;
        // clipSounding() implies a non-null clip, which makes the name lookup valid.
        if (s->clipSounding())
            out.push_back({s, s->clip.ptr->name(), false});
        for (const AudioClip* c : s->soundingOneShots())
            out.push_back({s, c->name(), true});
    }
    return out;
}

} // namespace engine
