// Cars meeting walls, their sounds, and getting a flipped car back on its wheels.
#include "tests/engine/vehicle/vehicle_fixture.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/vehicle_audio.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace vehicle_test;

// Puts vehicles through impacts, slides and roll-overs and checks how they come to rest, what they
// sound like and how they get back up. The crash and sound tests set the body's velocity directly,
// which gives a known speed without a run-up, and do so only after the car has settled. Values
// that peak between two looks, such as height, pitch or screech, are gathered as maxima inside the
// runUntil callback. The flip test relies on the controller's rightingDelay for its timing, so it
// follows a change of that setting.
TEST(Crashes, AVehicleDrivenIntoAWallStopsAtItWithoutTunnellingOrFlying) {
    for (const char* name : {"hatchback", "van", "motorbike"}) {
        for (const float speed : {15.0f, 30.0f, 45.0f}) { // 54, 108 and 162 km/h
            Yard y;
            // The near face is at z = 29.8. At 45 m/s a car covers 0.9 m in 0.02 s, more than
            // twice the wall's thickness, so a check of end positions alone could miss it.
            y.box("Wall", {0, 1.5f, 30}, {20, 3, 0.4f}); // a thin one: 0.4 m
            GameObject* car = y.spawn(name);
            // The foremost point of the car's colliders, since the origin lies well behind the
            // bumper.
            const auto nose = [&] {
                float z = -1e9f;
                for (const Collider* col : car->getComponents<Collider>())
                    z = std::max(z, col->boundsMax().z);
                return z;
            };
            CarController& c = controller(*car);
            c.setStatus(VehicleStatus::PlayerDriving);
            y.world.stepSeconds(0.5f);
            car->getComponent<Rigidbody>()->setVelocity({0, 0, speed});
            c.setInputs(1, 0, false); // and the foot stays down
            float highest = 0.0f, farthest = 0.0f, atImpact = 0.0f;
            y.runUntil(4.0f, [&] {
                highest = std::max(highest, car->transform().position().y);
                // The deepest point reached gets a limit that grows with speed: 29.8 + 15 * 0.02 =
                // 30.1 at 15 m/s, but 30.7 at 45. The place of rest is held to 5 cm past the face.
                farthest = std::max(farthest, nose());
                // Updated until the first crash is counted, so it ends up as the speed just before
                // the impact and not the launch speed.
                if (c.crashCount() == 0)
                    atImpact = c.speed();
                return false;
            });
            const Vec3 end = car->transform().position();
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(speed));
            // At speed the nose may dent into the wall for one step; it never gets through.
            EXPECT_LT(farthest, 29.8f + atImpact * 0.02f) << "not through the wall";
            EXPECT_LT(nose(), 29.85f) << "at rest in front of it";
            EXPECT_GT(end.z, 20.0f) << "not thrown back";
            EXPECT_LT(highest, 0.5f) << "does not fly";
            EXPECT_GT(car->transform().up().y, 0.9f) << "stays on its wheels";
            EXPECT_LT(std::abs(c.speed()), 1.0f) << "stopped against the wall";
            // The throttle stays on and presses the car to the wall; that lasting contact must not
            // count as more crashes.
            EXPECT_EQ(c.crashCount(), 1);
            EXPECT_NEAR(c.lastImpactSpeed(), atImpact, atImpact * 0.2f);
        }
    }
}

TEST(VehicleSound, TheEngineRisesWithTheRevsTyresScreechInASlideAndCrashesSoundByImpact) {
    Yard y;
    GameObject* car = y.spawn("hatchback");
    CarController& c = controller(*car);
    VehicleAudio& audio = *car->getComponent<VehicleAudio>();
    // The engine's source is taken to be the first on the car; another one placed ahead of it
    // would make the pitch checks read the wrong sound.
    AudioSource* engine = car->getComponents<AudioSource>()[0];
    y.world.stepSeconds(0.5f);
    EXPECT_FALSE(engine->isPlaying()) << "a parked car is silent";

    c.setStatus(VehicleStatus::PlayerDriving);
    y.world.stepSeconds(0.5f);
    ASSERT_TRUE(engine->clipSounding());
    const float idle = audio.enginePitch();
    EXPECT_NEAR(idle, audio.idlePitch, 0.05f);
    c.setInputs(1, 0, false);
    float highest = idle;
    y.runUntil(4.0f, [&] {
        // Each shift up drops the revs, so the peak is kept and not the pitch at the end.
        highest = std::max(highest, engine->pitch);
        return false;
    });
    EXPECT_GT(highest, idle + 0.6f) << "revving up first gear raises the pitch";
    EXPECT_EQ(audio.tyreVolume(), 0.0f);

    c.setInputs(0, 1, true); // a handbrake turn
    float screech = 0.0f;
    y.runUntil(1.5f, [&] {
        y.world.step(); // sound follows each frame
        screech = std::max(screech, audio.tyreVolume());
        return false;
    });
    EXPECT_GT(screech, 0.3f);

    struct Hit {
        float speed;
        const char* clip;
    };
    // Each hit gets its own yard, so the sound history holds nothing from the one before. The
    // wall's face is at 5.5 m and the nose at about 1.95, so even at 5 m/s the car needs only some
    // 0.7 of the two seconds.
    for (const Hit h : {Hit{5.0f, "vehicles/crash_light"}, Hit{20.0f, "vehicles/crash_heavy"}}) {
        Yard w;
        w.box("Wall", {0, 1.5f, 6}, {20, 3, 1});
        GameObject* other = w.spawn("hatchback");
        controller(*other).setStatus(VehicleStatus::PlayerDriving);
        w.world.stepSeconds(0.5f);
        other->getComponent<Rigidbody>()->setVelocity({0, 0, h.speed});
        w.world.stepSeconds(2.0f);
        const auto& history = w.world->subsystem<AudioMixer>().history();
        EXPECT_EQ(
            std::count_if(history.begin(), history.end(),
                          [&](const AudioMixer::PlayRecord& r) { return r.clip == h.clip && r.oneShot; }),
            1)
            << h.speed;
    }
}

TEST(FlipRecovery, ADrivenCarOnItsRoofRightsItselfAfterAFewSecondsAndRightNowDoesItAtOnce) {
    Yard y;
    GameObject* car = y.spawn("hatchback", {0, 1.0f, 0});
    car->transform().setRotation(euler(0, 30, 180)); // on its roof
    CarController& c = controller(*car);
    c.setStatus(VehicleStatus::PlayerDriving);
    y.world.stepSeconds(1.0f);
    ASSERT_TRUE(c.isFlipped());
    EXPECT_EQ(c.wheelsOnGround(), 0);
    const float delay = c.rightingDelay;
    // One second has gone by already, so this ends at delay - 0.5, before the car may right itself
    // even if the count began at once. The next wait ends at delay + 2.5. The delay has to be
    // longer than 1.5 seconds for this to work.
    y.world.stepSeconds(delay - 1.5f);
    EXPECT_TRUE(c.isFlipped()) << "not before the delay";
    y.world.stepSeconds(3.0f);
    EXPECT_FALSE(c.isFlipped());
    EXPECT_GT(car->transform().up().y, 0.99f);
    EXPECT_EQ(c.wheelsOnGround(), 4);
    EXPECT_NEAR(car->transform().position().x, 0.0f, 0.5f) << "where it lay";
    EXPECT_NEAR(car->transform().position().z, 0.0f, 0.5f);
    EXPECT_NEAR(car->transform().eulerAngles().y, 30.0f, 2.0f) << "facing its heading";
    c.setInputs(1, 0, false);
    y.world.stepSeconds(2.0f);
    EXPECT_GT(c.speed(), 3.0f) << "and drives off";

    // Nobody at the wheel: it stays as it lies, until rightNow.
    Yard p;
    GameObject* parked = p.spawn("van", {0, 1.5f, 0});
    parked->transform().setRotation(euler(0, 0, 90)); // on its side
    CarController& pc = controller(*parked);
    // Longer than the driven car was given, so the missing driver is what keeps the van down.
    p.world.stepSeconds(delay + 3.0f);
    EXPECT_TRUE(pc.isFlipped());
    // Works on a car with no driver and without waiting for the delay.
    pc.rightNow();
    p.world.stepSeconds(1.5f);
    EXPECT_FALSE(pc.isFlipped());
    EXPECT_EQ(pc.wheelsOnGround(), 4);
    EXPECT_LT(parked->transform().position().y, 0.3f) << "back on the ground, not on its own roof";
}
