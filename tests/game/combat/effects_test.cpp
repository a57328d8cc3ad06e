// The effects around a fight: the fist sparks, the HUD's blood flash and injured state, the
// pulsing fringes of InjuredVolume and the draining BloodTask.
#include "tests/game/combat/fight_fixture.h"

#include "engine/camera/post_process_volume.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/combat/blood_task.h"
#include "game/combat/hit_data.h"
#include "game/combat/particles_fist.h"

using namespace engine;
using namespace combat_test;

namespace {

// Follows damage and missions out to what the player sees: sparks, the blood image, the coloured
// fringes at the screen's edges and the draining health bar. The tests trigger an effect through a
// hit, a method call or by switching an object on, step the world, and read the result from the
// scene's own objects. The effects run over game time, so the steps before each check decide what
// it should find.
class Effects : public FightFixture {
protected:
    // Reads the value in effect for the whole engine and not one volume's setting, so it also
    // shows whether a volume that was switched off still contributes.
    float fringes() { return PostProcessVolume::effectiveChromaticAberration(engine()); }
    void hurtPlayer(float damage) {
        game::HitData d;
        d.Damage = damage;
        healthOf(player()).Damage(d);
    }
};

} // namespace

TEST_F(Effects, FistSparksPlayOnlyForAnIndexInTheListAndEveryCallIsLogged) {
    LogCapture log;
    auto& fists = *player().getComponent<game::ParticlesFist>();
    ASSERT_EQ(fists.FistParticles.size(), 3u);
    // Counts the running effects and skips empty entries, so it also shows whether a call started
    // more than the one asked for.
    auto playing = [&] {
        int n = 0;
        for (auto& e : fists.FistParticles)
            n += e && e->isPlaying() ? 1 : 0;
        return n;
    };
    // One below the list, the first index past its three entries, and one far beyond.
    for (const int i : {-1, 3, 7}) {
        fists.ShowFistParticles(i);
        EXPECT_EQ(playing(), 0) << i;
    }
    fists.ShowFistParticles(1);
    EXPECT_TRUE(fists.FistParticles[1]->isPlaying());
    EXPECT_EQ(playing(), 1);
    // Three refused calls and one that played: the log line comes before or regardless of the
    // index check.
    EXPECT_EQ(log.count("Particleeee Calling"), 4u);
}

TEST_F(Effects, ThePlayersHitsFlashTheBloodImageAndLowHealthPulsesTheScreensEdges) {
    GameObject& blood = at("HUD/BloodImage");
    GameObject& injured = at("PostFX/Injured");
    EXPECT_FALSE(blood.activeSelf());
    hurtPlayer(20.0f);
    w().step(2);
    EXPECT_TRUE(blood.activeSelf());
    EXPECT_FALSE(injured.activeSelf()) << "80 of 100 is not badly hurt";
    w().stepSeconds(1.8f);
    EXPECT_FALSE(blood.activeSelf()) << "the flash is over";
    // 0x60 is 96, so the alpha is 96 / 255, about 0.376. The flash must give back this value and
    // not leave the image faded out.
    EXPECT_NEAR(blood.getComponent<Image>()->color.a, 0x60 / 255.0f, 1e-3f) << "its own alpha back";

    w().stepSeconds(0.6f); // the recovery is over
    // Takes the health from 80 to 30, which does count as badly hurt.
    hurtPlayer(50.0f);
    w().step(2);
    EXPECT_TRUE(injured.activeSelf());
    EXPECT_GT(fringes(), 0.9f) << "the pulse starts from full";
}

TEST_F(Effects, InjuredVolumePulsesOneToZeroAndBackOverThreeSecondsAndClearsWhenSwitchedOff) {
    GameObject& injured = at("PostFX/Injured");
    EXPECT_FLOAT_EQ(fringes(), 0.0f);
    injured.setActive(true); // as a mission's injured state may
    struct Case {
        float after, value;
    };
    float elapsed = 0.0f;
    // Times count from switching on, so each pass steps only the difference of 1.5 s. The value
    // falls by a third per second: 0.5 after 1.5 s, 0 after 3 s, and back to 1 at 6 s. The
    // tolerance of 0.03 equals about 0.09 s of that.
    for (const Case k : {Case{1.5f, 0.5f}, Case{3.0f, 0.0f}, Case{4.5f, 0.5f}, Case{6.0f, 1.0f}}) {
        w().stepSeconds(k.after - elapsed);
        elapsed = k.after;
        EXPECT_NEAR(fringes(), k.value, 0.03f) << k.after;
    }
    injured.setActive(false);
    EXPECT_FLOAT_EQ(fringes(), 0.0f);
}

TEST_F(Effects, BloodTaskDrainsTheHealthBarAndRaisesOnBloodLoseEveryFrameOnceItIsEmpty) {
    // The car gets a parent so that StartGame has something to detach it from; the checks below
    // want it without a parent but still at the same place in the world.
    GameObject& car = w().create("Car", &w().create("Lot"));
    car.transform().setPosition({4, 0, 2});
    auto& task = w().create("Task").addComponent<game::BloodTask>();
    task.BloodDecreaseSpeed = 200.0f; // 100 of the bar a second
    task.CarObject = &car.transform();
    int lost = 0;
    task.OnBloodLose.addListener([&] { ++lost; });
    w().step(30);
    EXPECT_EQ(lost, 0) << "not started";

    task.StartGame();
    EXPECT_TRUE(task.CanDecrease);
    EXPECT_EQ(task.BloodSlider.get(), at("HUD/Controls/Health").getComponent<Slider>());
    EXPECT_EQ(car.transform().parent(), nullptr);
    EXPECT_NEAR(car.transform().position().x, 4.0f, 1e-5f);
    // Half a second at 100 a second takes a full bar to about 50; the limits of 10 and 70 leave
    // wide room for smoothing.
    w().stepSeconds(0.5f);
    EXPECT_GT(task.BloodSlider->value(), 10.0f);
    EXPECT_LT(task.BloodSlider->value(), 70.0f);
    EXPECT_EQ(lost, 0);
    // After 1.5 s in all, a bar that lasts about one second is empty and the event has begun to
    // repeat.
    w().stepSeconds(1.0f);
    const int before = lost;
    EXPECT_GT(before, 0);
    w().step(10);
    EXPECT_EQ(lost, before + 10) << "every frame";

    // A paused game drains nothing and piles up no tweens.
    Time::setTimeScale(0.0f);
    const std::size_t tweens = engine().subsystem<TweenSystem>().activeCount();
    // Tweens added on each paused frame could not finish, so their number would grow over these
    // 120 frames.
    w().step(120);
    EXPECT_LE(engine().subsystem<TweenSystem>().activeCount(), tweens);
}
