/*
 * Checks sound playback from the single source up to the final mix. The usual path is to give a
 * source a clip, play it, step the world so that the mixer consumes samples, and then read the
 * play position, the list of sounding voices or the mix peak. Where a channel value or an exact
 * length of sound matters, mix() or render() is called directly on an interleaved stereo buffer
 * instead. Clips hold a constant level, so expected peaks are plain sums and products of levels
 * and gains. Listener volume is set through static calls and so is not tied to one world.
 */
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// The sample count is seconds times 48000, so 0.25 seconds gives 12000 samples. Because the level
// never changes, a peak or a single frame is enough to read the gain applied, wherever in the clip
// it falls.
std::shared_ptr<AudioClip> steadyClip(const std::string& name, float seconds, float level = 0.5f) {
    return std::make_shared<AudioClip>(name,
                                       std::vector<float>(static_cast<std::size_t>(seconds * 48000), level));
}

// Members initialise in declaration order, and each reference below is obtained through world, so
// world must stay first and obj must precede source. The looping four-second clip outlasts the
// short steps, which lets tests choose whether a wrap happens.
struct Music {
    TestWorld world;
    GameObject& obj = world.create("MusicManager");
    AudioSource& source = obj.addComponent<AudioSource>();
    AudioMixer& mixer = world->subsystem<AudioMixer>();

    Music() {
        source.setClip(steadyClip("bg0", 4.0f));
        source.loop = true;
    }
};

} // namespace

TEST(AudioSource, PauseAndPlayResumeAtTheSamePoint) {
    Music m;
    m.source.play();
    m.world.stepSeconds(1.0f);
    EXPECT_NEAR(m.source.time(), 1.0f, 1e-3f);

    m.source.pause();
    EXPECT_FALSE(m.source.isPlaying());
    // Two seconds pass while paused; if the position still advanced it would read 3.0 here instead
    // of 1.0.
    m.world.stepSeconds(2.0f);
    EXPECT_NEAR(m.source.time(), 1.0f, 1e-3f);
    EXPECT_TRUE(m.mixer.playingVoices().empty());

    m.source.play(); // after a pause, play resumes
    EXPECT_TRUE(m.source.isPlaying());
    m.world.stepSeconds(0.5f);
    EXPECT_NEAR(m.source.time(), 1.5f, 1e-3f);

    m.source.stop();
    m.source.play(); // after a stop, play starts over
    EXPECT_NEAR(m.source.time(), 0.0f, 1e-6f);
}

TEST(AudioSource, PitchPlaysFasterOrSlowerAndInterpolatesBetweenSamples) {
    struct Case {
        float pitch;
        float clipSecondsAfterOne;
    };
    // At 2.0 one second of output uses two seconds of clip, at 0.5 half a second. The 100.0 case
    // goes through the clamp branch, so its second number is not compared.
    for (const Case k : {Case{2.0f, 2.0f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{100.0f, 0.0f}}) {
        Music m;
        m.source.loop = false;
        m.source.setPitch(k.pitch);
        m.source.play();
        // 48000 stereo frames need 96000 floats and stand for one second. The temporary vector
        // lives until the end of this full expression, so the pointer stays valid during the call.
        m.mixer.mix(std::vector<float>(2 * 48000).data(), 48000);
        if (k.pitch > AudioSource::kMaxPitch) {
            EXPECT_EQ(m.source.pitch, AudioSource::kMaxPitch) << "clamped";
            EXPECT_FALSE(m.source.clipSounding()) << "four seconds played in one at the highest pitch";
            continue;
        }
        EXPECT_NEAR(m.source.time(), k.clipSecondsAfterOne, 1e-3f) << k.pitch;
    }

    // A ramp played at half speed: every other output sample lies halfway between two.
    TestWorld world;
    GameObject& obj = world.create("Engine");
    AudioSource& source = obj.addComponent<AudioSource>();
    source.setClip(std::make_shared<AudioClip>("ramp", std::vector<float>{0.0f, 0.2f, 0.4f, 0.6f}));
    source.setPitch(0.5f);
    source.play();
    // Six frames of two channels; the left sample of frame i sits at index 2 * i.
    std::vector<float> out(2 * 6, 0.0f);
    source.render(out.data(), 6, 1.0f, 1.0f);
    // At half speed the read positions are 0, 0.5, 1, 1.5, 2 and 2.5. Position 2.5 lies between
    // 0.4 and 0.6, giving 0.5.
    const float expected[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[static_cast<std::size_t>(2 * i)], expected[i], 1e-6f) << i;
    // NaN fails every ordered comparison, so a plain range clamp can let it through; setPitch has
    // to end at the normal pitch of 1 instead.
    source.setPitch(std::nanf(""));
    EXPECT_EQ(source.pitch, 1.0f);
}

TEST(AudioSource, AOneShotPlaysOverTheLoopingTrackWithoutDisturbingIt) {
    Music m;
    m.source.play();
    // Starting half a second before the end of the four-second track makes it wrap during the
    // later one-second step, after the click has begun.
    m.world.stepSeconds(3.5f);
    auto click = steadyClip("click", 0.25f, 0.25f);
    m.source.playOneShot(click);
    auto voices = m.mixer.playingVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].clip, "bg0");
    EXPECT_FALSE(voices[0].oneShot);
    EXPECT_EQ(voices[1].clip, "click");
    EXPECT_TRUE(voices[1].oneShot);

    m.world.step();
    EXPECT_NEAR(m.mixer.lastPeak(), 0.75f, 1e-5f); // both sound together

    m.world.stepSeconds(1.0f); // the track wraps, the click ends
    voices = m.mixer.playingVoices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clip, "bg0");
    // The track has run 3.5 seconds, one frame of 1/60 and another second, about 4.517 in total;
    // less the clip length of 4 that leaves about 0.517.
    EXPECT_NEAR(m.source.time(), 0.5f + 1.0f / 60.0f, 2e-3f);
    EXPECT_EQ(m.source.oneShotCount(), 0u);

    ASSERT_GE(m.mixer.history().size(), 2u);
    // The track wrapped after the click had started, yet the click is still the newest entry, so a
    // loop wrapping round does not append to the history.
    EXPECT_EQ(m.mixer.history().back().clip, "click");
    EXPECT_TRUE(m.mixer.history().back().oneShot);
    EXPECT_EQ(m.mixer.history().back().source, "MusicManager");
}

TEST(AudioSource, PauseHoldsOneShotsToo) {
    Music m;
    m.source.play();
    m.source.playOneShot(steadyClip("click", 0.5f));
    m.source.pause();
    m.world.stepSeconds(1.0f);
    // The click lasts half a second and would be gone after this one-second step had the pause not
    // frozen it.
    EXPECT_EQ(m.source.oneShotCount(), 1u);
    // A one-shot started while paused (a button click during a cut-scene) still sounds.
    m.source.playOneShot(steadyClip("beep", 0.1f));
    // The paused track and the held click are left out of the voices, while oneShotCount() still
    // counted the click above.
    auto voices = m.mixer.playingVoices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clip, "beep");
    m.source.unPause();
    // One second is enough for both the held click and the beep to finish; the looping track is
    // not part of the count.
    m.world.stepSeconds(1.0f);
    EXPECT_EQ(m.source.oneShotCount(), 0u);
}

TEST(AudioSource, AClipThatDoesNotLoopEndsAndSwitchingClipsStartsTheNewOneFromTheTop) {
    Music m;
    m.source.loop = false;
    m.source.setClip(steadyClip("short", 0.5f));
    m.source.play();
    m.world.stepSeconds(0.25f);
    EXPECT_TRUE(m.source.isPlaying());
    // The total is now 0.75 seconds, past the end of the half-second clip, so the source stops by
    // itself and its position returns to zero.
    m.world.stepSeconds(0.5f);
    EXPECT_FALSE(m.source.isPlaying());
    EXPECT_FLOAT_EQ(m.source.time(), 0.0f);

    m.source.setClip(steadyClip("bg1", 2.0f));
    m.source.play();
    m.world.stepSeconds(0.5f);
    // Changing the clip in the middle of playback stops the source, so a caller has to call play()
    // again to hear the new one.
    m.source.setClip(steadyClip("bg2", 2.0f));
    EXPECT_FALSE(m.source.isPlaying());
    m.source.play();
    EXPECT_FLOAT_EQ(m.source.time(), 0.0f);
    EXPECT_EQ(m.mixer.playingVoices().front().clip, "bg2");
}

TEST(AudioSource, SwitchingTheSourceOffStopsIt) {
    Music m;
    m.source.play();
    m.source.playOneShot(steadyClip("click", 1.0f));
    m.obj.setActive(false);
    EXPECT_FALSE(m.source.isPlaying());
    EXPECT_EQ(m.source.oneShotCount(), 0u);
    // The capture must exist before play() is called, or the warning would be logged unseen.
    LogCapture log;
    m.source.play();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "disabled"));
    EXPECT_FALSE(m.source.isPlaying());
}

TEST(AudioListener, TheGlobalVolumeScalesTheMixAndIsClamped) {
    Music m;
    m.source.play();
    AudioListener::setVolume(0.5f);
    m.world.step();
    // The clip level of 0.5 times the volume of 0.5 gives 0.25.
    EXPECT_NEAR(m.mixer.lastPeak(), 0.25f, 1e-6f);
    AudioListener::setVolume(0.0f);
    const float before = m.source.time();
    m.world.step();
    EXPECT_EQ(m.mixer.lastPeak(), 0.0f);
    EXPECT_GT(m.source.time(), before); // muted music keeps its place
    // The clamp to 1 also means that the test ends with the static volume at full.
    AudioListener::setVolume(7.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

TEST(AudioMixer, SpatialBlendPlacesTheSoundRelativeToTheListener) {
    struct Case {
        float blend;
        Vec3 position;
        float left;
        float right;
    };
    // The clip level is 0.5 and the gain falls as minimum distance over distance. At x = 4 that is
    // 0.5 / 4 = 0.125, all of it on the right. With a blend of 0.5, the left gets 0.25 + 0 and the
    // right 0.25 + 0.0625 = 0.3125.
    const Case cases[] = {
        {0.0f, {50.0f, 0.0f, 0.0f}, 0.5f, 0.5f},    // flat: the same everywhere
        {1.0f, {0.0f, 0.0f, 1.0f}, 0.5f, 0.5f},     // ahead, within the minimum distance
        {1.0f, {4.0f, 0.0f, 0.0f}, 0.0f, 0.125f},   // right, four times the minimum distance
        {1.0f, {-2.0f, 0.0f, 0.0f}, 0.25f, 0.0f},   // left
        {0.5f, {4.0f, 0.0f, 0.0f}, 0.25f, 0.3125f}, // half of each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.x);
        TestWorld w;
        w.create("Ears").addComponent<AudioListener>();
        GameObject& obj = w.create("Step");
        obj.transform().setPosition(c.position);
        AudioSource& s = obj.addComponent<AudioSource>();
        s.spatialBlend = c.blend;
        s.setClip(steadyClip("step", 1.0f));
        s.play();
        std::vector<float> out(2 * 16);
        w->subsystem<AudioMixer>().mix(out.data(), 16);
        EXPECT_NEAR(out[0], c.left, 1e-5f);
        EXPECT_NEAR(out[1], c.right, 1e-5f);
    }
}

TEST(AudioMixer, TheMixIsClampedAndTheNullDeviceKeepsRealTime) {
    TestWorld w;
    // Four voices at 0.9 add up to 3.6, well over full scale, so the peak of exactly 1 below shows
    // the clamp at work.
    for (int i = 0; i < 4; ++i) {
        AudioSource& s = w.create("s").addComponent<AudioSource>();
        s.setClip(steadyClip("loud", 1.0f, 0.9f));
        s.play();
    }
    auto& mixer = w->subsystem<AudioMixer>();
    w->time().timeScale = 0.0f; // a paused game still plays sound
    w.stepSeconds(0.5f);
    EXPECT_NEAR(mixer.mixedSeconds(), 0.5, 1e-3);
    EXPECT_FLOAT_EQ(mixer.lastPeak(), 1.0f);
}
