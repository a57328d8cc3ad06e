// The SDL sound device on SDL's dummy driver: it keeps a short lead of sound queued and
// scales music (looping clips) and other sounds by the player's volumes without touching the
// sources' own volumes.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/platform/sdl_audio_device.h"
#include "tests/support/test_world.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace engine::testing {
namespace {

class SoundDevice : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        auto d = SdlAudioDevice::open(error);
        unsetenv("SDL_AUDIODRIVER");
        ASSERT_TRUE(d) << error;
        device = d.get();
        mixer().setDevice(std::move(d));
    }
    AudioMixer& mixer() { return world->subsystem<AudioMixer>(); }
    AudioSource& source(const char* name, bool loop) {
        AudioSource& s = world.create(name).addComponent<AudioSource>();
        s.loop = loop;
        s.setClip(std::make_shared<AudioClip>(name, std::vector<float>(48000 * 2, 0.5f)));
        s.play();
        return s;
    }
    TestWorld world;
    SdlAudioDevice* device = nullptr;
};

TEST_F(SoundDevice, KeepsAShortLeadQueued) {
    source("Music", true);
    device->frame(mixer(), 1.0f / 60.0f);
    EXPECT_GT(device->queuedSeconds(), 0.03);
    EXPECT_LE(device->queuedSeconds(), 0.25);
    const auto mixed = mixer().framesMixed();
    EXPECT_GT(mixed, 0u);
    // A long frame asks for a longer lead, never past the cap.
    device->frame(mixer(), 5.0f);
    EXPECT_LE(device->queuedSeconds(), 0.26);
}

TEST_F(SoundDevice, MusicAndSoundVolumesScaleTheirOwnSourcesOnly) {
    struct Case {
        bool loop;
        float music, sound, peak;
    } cases[] = {
        {true, 1.0f, 1.0f, 0.5f},  {true, 0.5f, 1.0f, 0.25f}, {true, 1.0f, 0.0f, 0.5f},
        {false, 0.0f, 0.4f, 0.2f}, {false, 1.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "loop " << c.loop << " music " << c.music << " sound " << c.sound);
        AudioSource& s = source("Source", c.loop);
        s.volume = 0.8f;
        device->setVolumes(c.music, c.sound);
        device->frame(mixer(), 1.0f / 60.0f);
        EXPECT_NEAR(mixer().lastPeak(), c.peak * 0.8f, 1e-4f);
        EXPECT_FLOAT_EQ(s.volume, 0.8f);
        world->destroyImmediate(&s.gameObject());
        // Let the queue drain so the next case mixes again.
        device->frame(mixer(), 0.0f);
        for (int wait = 0; wait < 400 && device->queuedSeconds() > 0.0; ++wait)
            SDL_Delay(5);
        ASSERT_EQ(device->queuedSeconds(), 0.0);
    }
}

} // namespace
} // namespace engine::testing
