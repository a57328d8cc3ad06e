/*
 * Plays one main clip with up to 32 one-shots over it, each a Voice with its own position. The
 * controls change the state in rt_; playback itself moves when the mixer calls render() or
 * advance(), which share renderVoice() and must leave the same positions behind. The public fields
 * can be written directly, so a swapped clip or an out-of-range number is also handled where it is
 * used, not just in the setters.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_mixer.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// A source fired faster than its one-shots end (a machine gun) keeps only the newest ones.
constexpr std::size_t kMaxOneShots = 32;

// Negative and NaN times give 0. The product is taken in double because float stops holding each
// whole sample number past 16777216, about 350 s.
std::size_t toSamples(float seconds) {
    if (!(seconds > 0.0f))
        return 0;
    return static_cast<std::size_t>(static_cast<double>(seconds) * AudioClip::kSampleRate);
}

} // namespace

// Comparing with the clip field means a voice whose clip was swapped counts as inactive at once,
// even before render() or advance() clears the playing flag.
bool AudioSource::mainActive() const {
    return rt_.playing && rt_.main.clip && rt_.main.clip == clip.ptr;
}

void AudioSource::record(const AudioClip& c, bool oneShot) {
    if (auto* mixer = gameObject().engine().findSubsystem<AudioMixer>())
        mixer->notePlay(*this, c, oneShot);
}

// Resumes a paused clip, otherwise starts it from startOffset. Calling it on a clip that is
// already sounding starts that clip over.
void AudioSource::play() {
    if (!attached())
        return;
    if (!isActiveAndEnabled()) {
        Log::warning("AudioSource on " + gameObject().path() + ": cannot play while it is disabled");
        return;
    }
    // Must be read before unPause(), which clears the paused flag it depends on.
    const bool resumes = rt_.paused && mainActive();
    // Also releases held one-shots, whether the clip resumes or starts afresh.
    unPause();
    if (resumes)
        return;
    if (!clip.ptr) {
        rt_.playing = false;
        return;
    }
    rt_.main.clip = clip.ptr;
    // The offset was limited to the clip set when setTime() ran; the clip field may hold a shorter
    // one by now. It is used up by this start, so the next play() begins at 0.
    rt_.main.position = std::min(rt_.startOffset, clip.ptr->sampleCount());
    rt_.main.fraction = 0.0f;
    rt_.main.volumeScale = 1.0f;
    rt_.startOffset = 0;
    rt_.playing = true;
    record(*clip.ptr, false);
}

// One-shots are held one by one instead of through the paused flag, so that one started during the
// pause still sounds.
void AudioSource::pause() {
    rt_.paused = true;
    for (Voice& v : rt_.oneShots)
        v.held = true;
}

void AudioSource::unPause() {
    rt_.paused = false;
    for (Voice& v : rt_.oneShots)
        v.held = false;
}

// Clears the start offset too, so a setTime() meant for the next play() has to come after stop()
// or setClip().
void AudioSource::stop() {
    rt_.playing = false;
    rt_.paused = false;
    rt_.main.position = 0;
    rt_.main.fraction = 0.0f;
    rt_.startOffset = 0;
    rt_.oneShots.clear();
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !attached())
        return;
    if (!isActiveAndEnabled()) {
        Log::warning("AudioSource on " + gameObject().path() +
                     ": cannot play a one-shot while it is disabled");
        return;
    }
    // New one-shots are appended, so the front is the oldest.
    if (rt_.oneShots.size() >= kMaxOneShots)
        rt_.oneShots.erase(rt_.oneShots.begin());
    Voice v;
    v.clip = std::move(oneShot);
    // Unlike the source volume this may exceed 1, up to 16 times; a non-finite scale counts as 1.
    v.volumeScale = clamp(isFinite(volumeScale) ? volumeScale : 1.0f, 0.0f, 16.0f);
    // Has to come before the push, which moves the clip out of v.
    record(*v.clip, true);
    rt_.oneShots.push_back(std::move(v));
}

void AudioSource::setClip(std::shared_ptr<AudioClip> newClip) {
    // Stopping first drops the one-shots and any start offset that belonged to the old clip.
    stop();
    clip.ptr = std::move(newClip);
    clip.path = clip.ptr ? clip.ptr->name() : std::string();
}

void AudioSource::setClip(const AssetRef<AudioClip>& newClip) {
    stop();
    clip = newClip;
}

void AudioSource::setVolume(float v) {
    volume = clamp01(isFinite(v) ? v : 0.0f);
}

void AudioSource::setSpatialBlend(float v) {
    spatialBlend = clamp01(isFinite(v) ? v : 0.0f);
}

// Can be true on a paused source, when a one-shot was started after pause().
bool AudioSource::isPlaying() const {
    if (clipSounding())
        return true;
    return std::any_of(rt_.oneShots.begin(), rt_.oneShots.end(), [](const Voice& v) { return !v.held; });
}

std::vector<const AudioClip*> AudioSource::soundingOneShots() const {
    std::vector<const AudioClip*> out;
    for (const Voice& v : rt_.oneShots)
        if (!v.held)
            out.push_back(v.clip.get());
    return out;
}

// While the clip is not active this reports where play() would start.
float AudioSource::time() const {
    const std::size_t at = mainActive() ? rt_.main.position : rt_.startOffset;
    return static_cast<float>(static_cast<double>(at) / AudioClip::kSampleRate);
}

// A time past the end is limited to the clip's length. At that position a looping voice wraps to
// the start on the next block and a one-time voice ends.
void AudioSource::setTime(float seconds) {
    const std::size_t length = clip.ptr ? clip.ptr->sampleCount() : 0;
    const std::size_t at = std::min(toSamples(seconds), length);
    if (mainActive()) {
        rt_.main.position = at;
        rt_.main.fraction = 0.0f;
    } else
        rt_.startOffset = at;
}

// Repeats the check of setVolume() because the field can be written without it.
float AudioSource::effectiveVolume() const {
    return mute ? 0.0f : clamp01(isFinite(volume) ? volume : 0.0f);
}

// Advances v by frames output frames and, when audible, adds them to out. Rate 1 on a whole sample
// takes the plain copying path; anything else is interpolated. A false return leaves v's position
// unspecified for the caller, which resets or removes the voice.
bool AudioSource::renderVoice(Voice& v, bool looping, float rate, float* out, std::size_t frames, float gl,
                              float gr) {
    const std::span<const float> data = v.clip->samples();
    const std::size_t n = data.size();
    // An empty clip ends even when looping; the loop below would otherwise copy chunks of 0
    // forever.
    if (n == 0)
        return false;
    const bool audible = out && (gl != 0.0f || gr != 0.0f);
    // After a pitch change back to 1 a leftover fraction keeps the voice on the interpolated path,
    // so the sound does not jump to a whole sample.
    if (rate == 1.0f && v.fraction == 0.0f) {
        std::size_t done = 0;
        while (done < frames) {
            if (v.position >= n) {
                if (!looping)
                    return false;
                v.position = 0;
            }
            // A chunk ends at the block's or the clip's end, whichever is nearer, so the inner
            // loop needs no wrap test.
            const std::size_t chunk = std::min(frames - done, n - v.position);
            if (audible) {
                const float* s = data.data() + v.position;
                float* o = out + 2 * done;
                for (std::size_t i = 0; i < chunk; ++i) {
                    o[2 * i] += s[i] * gl;
                    o[2 * i + 1] += s[i] * gr;
                }
            }
            v.position += chunk;
            done += chunk;
        }
        // A voice that used its last sample ends in this call. A looping one may be left at n and
        // wraps when next rendered.
        return looping || v.position < n;
    }
    // Resampled: each output frame lies `fraction` of the way from one sample to the next;
    // a looping voice takes the first sample as the one after its last. The play position
    // runs in 32.32 fixed point inside the loop.
    constexpr double kOne = 4294967296.0;
    // The upper 32 bits count samples and the lower 32 the fraction. From position 10.25 at rate
    // 1.5, three frames lead to 14.75.
    const auto step = static_cast<std::uint64_t>(static_cast<double>(rate) * kOne);
    std::uint64_t at = (static_cast<std::uint64_t>(v.position) << 32) +
                       static_cast<std::uint64_t>(static_cast<double>(v.fraction) * kOne);
    const std::uint64_t end = static_cast<std::uint64_t>(n) << 32;
    if (!audible) {
        // Nothing to hear (out of range, muted): only the position moves on.
        at += step * frames;
        if (at >= end) {
            if (!looping)
                return false;
            // One block may pass the end several times: in a clip of 100 samples, position 90 plus
            // 64 frames at rate 2 is 218, which wraps to 18.
            at %= end;
        }
    } else {
        const float* d = data.data();
        for (std::size_t i = 0; i < frames; ++i) {
            if (at >= end) {
                if (!looping)
                    return false;
                at -= end;
            }
            const std::size_t k = static_cast<std::size_t>(at >> 32);
            const float t = static_cast<float>(at & 0xffffffffu) * (1.0f / 4294967296.0f);
            const float next = k + 1 < n ? d[k + 1] : (looping ? d[0] : d[k]);
            const float sample = d[k] + (next - d[k]) * t;
            out[2 * i] += sample * gl;
            out[2 * i + 1] += sample * gr;
            at += step;
        }
        // Ends or wraps after the last frame as the silent branch does, so hearing a voice or not
        // makes no difference to where it stands.
        if (at >= end) {
            if (!looping)
                return false;
            at %= end;
        }
    }
    v.position = static_cast<std::size_t>(at >> 32);
    v.fraction = static_cast<float>(static_cast<double>(at & 0xffffffffu) / kOne);
    return true;
}

// Checked on each use, since the pitch field can be written directly. The lower limit keeps
// playback moving forward.
float AudioSource::rate() const {
    return clamp(isFinite(pitch) ? pitch : 1.0f, kMinPitch, kMaxPitch);
}

void AudioSource::setPitch(float p) {
    pitch = clamp(isFinite(p) ? p : 1.0f, kMinPitch, kMaxPitch);
}

void AudioSource::render(float* out, std::size_t frames, float gainLeft, float gainRight) {
    if (rt_.playing && rt_.main.clip != clip.ptr) {
        // The clip was swapped underneath the source (a scene or script wrote the field).
        rt_.playing = false;
        rt_.main.position = 0;
        rt_.main.fraction = 0.0f;
    }
    const float r = rate();
    if (rt_.playing && !rt_.paused) {
        // An ended clip is rewound and marked as not playing, so time() falls back to startOffset.
        if (!renderVoice(rt_.main, loop, r, out, frames, gainLeft, gainRight)) {
            rt_.playing = false;
            rt_.main.position = 0;
            rt_.main.fraction = 0.0f;
        }
    }
    // Erasing moves the next voice into slot i, so i grows just when the voice stays. Order is
    // kept, which playOneShot() needs to find the oldest.
    for (std::size_t i = 0; i < rt_.oneShots.size();) {
        Voice& v = rt_.oneShots[i];
        if (v.held) {
            ++i;
            continue;
        }
        if (renderVoice(v, false, r, out, frames, gainLeft * v.volumeScale, gainRight * v.volumeScale))
            ++i;
        else
            rt_.oneShots.erase(rt_.oneShots.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Follows render() step by step; a change to the order or the conditions of one has to be made in
// both, or headless runs drift from audible ones.
void AudioSource::advance(std::size_t frames, float gainLeft, float gainRight, std::vector<BlockVoice>* voices) {
    if (rt_.playing && rt_.main.clip != clip.ptr) {
        rt_.playing = false;
        rt_.main.position = 0;
        rt_.main.fraction = 0.0f;
    }
    const float r = rate();
    if (rt_.playing && !rt_.paused) {
        // The voice is copied before renderVoice() moves it, because the record has to hold the
        // block's starting position.
        if (voices)
            voices->push_back({rt_.main.clip, rt_.main.position, rt_.main.fraction, r, loop, gainLeft, gainRight});
        if (!renderVoice(rt_.main, loop, r, nullptr, frames, 0.0f, 0.0f)) {
            rt_.playing = false;
            rt_.main.position = 0;
            rt_.main.fraction = 0.0f;
        }
    }
    for (std::size_t i = 0; i < rt_.oneShots.size();) {
        Voice& v = rt_.oneShots[i];
        if (v.held) {
            ++i;
            continue;
        }
        if (voices)
            voices->push_back({v.clip, v.position, v.fraction, r, false, gainLeft * v.volumeScale,
                               gainRight * v.volumeScale});
        if (renderVoice(v, false, r, nullptr, frames, 0.0f, 0.0f))
            ++i;
        else
            rt_.oneShots.erase(rt_.oneShots.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Plays a temporary Voice, leaving the record untouched. The record shares ownership of the clip,
// so this works even after the one-shot has ended, and its gains already include the volume scale.
void AudioSource::mixBlockVoice(const BlockVoice& b, float* out, std::size_t frames) {
    Voice v;
    v.clip = b.clip;
    v.position = b.position;
    v.fraction = b.fraction;
    renderVoice(v, b.loop, b.rate, out, frames, b.gainLeft, b.gainRight);
}

void AudioSource::onEnable() {
    gameObject().engine().subsystem<AudioMixer>().add(*this);
    // onDisable() has stopped the source, so enabling it again plays from the beginning.
    if (playOnAwake)
        play();
}

void AudioSource::onDisable() {
    stop();
    if (auto* m = gameObject().engine().findSubsystem<AudioMixer>())
        m->remove(*this);
}

// Fields written through here bypass the limits in the setters, while the ops of the same purpose
// go through them.
KARVOSSA_REFLECT(AudioSource) {
    reflect::Class<AudioSource>("AudioSource")
        .base<Behaviour>()
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("spatialBlend", &AudioSource::spatialBlend)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .field("pitch", &AudioSource::pitch)
        .property("isPlaying", &AudioSource::isPlaying)
        .property("time", &AudioSource::time, &AudioSource::setTime)
        .op("play", &AudioSource::play)
        .op("pause", &AudioSource::pause)
        .op("unPause", &AudioSource::unPause)
        .op("stop", &AudioSource::stop)
        .op("setVolume", &AudioSource::setVolume)
        .op("setSpatialBlend", &AudioSource::setSpatialBlend)
        .op("setLoop", &AudioSource::setLoop)
        .op("setPitch", &AudioSource::setPitch);
}

} // namespace engine
