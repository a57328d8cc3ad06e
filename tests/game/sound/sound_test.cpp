// The game's music and sound switch: the background music that survives scene changes and
// the stored sound on/off switch.
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/prefs.h"
#include "game/sound/music_manager.h"
#include "game/sound/volume.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game;
using engine::testing::TestWorld;

// Volume reads the stored switch when its screen opens, so the restart is followed by a new switch
// object; the first one went with the old run.
TEST(VolumeTest, TheSoundSwitchIsStoredAndAppliedWhenAScreenWithTheSwitchOpens) {
    TestWorld w;
    auto makeSwitch = [&] {
        auto& holder = w.create("Switch");
        // Kept inactive while the buttons are assigned, so the component wakes with both in place.
        holder.setActive(false);
        auto& v = holder.addComponent<Volume>();
        v.OnBtn = &w.create("On");
        v.OffBtn = &w.create("Off");
        holder.setActive(true);
        return &v;
    };
    Volume* v = makeSwitch();
    w.step();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f) << "a fresh install has sound on";
    EXPECT_TRUE(v->OnBtn->activeSelf());
    EXPECT_FALSE(v->OffBtn->activeSelf());
    v->VolumeOff();
    // The stored number is the reverse of loudness: 1 means off.
    EXPECT_EQ(Prefs::getInt("Volume"), 1);
    w.restart();
    Volume* again = makeSwitch();
    w.step();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f) << "muted after a restart";
    EXPECT_FALSE(again->OnBtn->activeSelf());
    EXPECT_TRUE(again->OffBtn->activeSelf());
}

TEST(MusicManagerTest, ASecondScenesManagerDoesNotRestartTheMusicAndPauseResumesAtTheSamePoint) {
    TestWorld w;
    std::string error;
    auto track = loadSoundRecipe("music/menu", error);
    ASSERT_TRUE(track) << error;
    auto makeManager = [&] {
        auto& obj = w.create("Music");
        obj.setActive(false);
        // The source is added before the manager, and the object is switched on last, so the
        // manager finds its source and its clip when it wakes.
        obj.addComponent<AudioSource>();
        auto& m = obj.addComponent<MusicManager>();
        m.BgClips.push_back({"music/menu", track});
        obj.setActive(true);
        return &m;
    };
    MusicManager* first = makeManager();
    w.stepSeconds(1.0f);
    AudioSource* audio = first->Audio.get();
    ASSERT_TRUE(audio && audio->isPlaying());
    const float before = audio->time();
    MusicManager* second = makeManager();
    // The Ref turns null when the object is destroyed. The raw pointer would dangle after the step
    // below and couldn't be tested.
    Ref<MusicManager> secondRef(second);
    w.step();
    EXPECT_FALSE(secondRef) << "a later manager removes itself";
    EXPECT_EQ(MusicManager::instance(), first);
    // A restart would have put the time back near zero, below the second already played.
    EXPECT_GE(audio->time(), before) << "the music was not restarted";

    first->StopBgClip();
    const float paused = audio->time();
    w.stepSeconds(0.5f);
    // Half a second passed, so an unchanged time shows that the track is held and not merely
    // silent.
    EXPECT_FLOAT_EQ(audio->time(), paused);
    first->PlayCurrentBgClip();
    EXPECT_TRUE(audio->isPlaying());
    // No frame runs between resuming and this check, so the time must still be the held one.
    EXPECT_NEAR(audio->time(), paused, 1e-3f) << "resumes the same track at the same point";
}
