// The motorbike: its balance through turns, and the rider thrown off.
#include "tests/engine/vehicle/vehicle_fixture.h"

#include "engine/audio/audio_mixer.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace vehicle_test;

TEST(Motorbike, StaysUpOnTwoWheelsLeaningIntoTurnsBothWays) {
    // Both directions share one set of checks: multiplying the lean by the steering sign makes it
    // positive whenever the bike leans into the turn. A lean of -20 with steer -1 counts as 20.
    for (const float steer : {1.0f, -1.0f}) {
        Yard y;
        GameObject* bike = y.spawn("motorbike");
        CarController& c = controller(*bike);
        Motorbike& m = *bike->getComponent<Motorbike>();
        c.setStatus(VehicleStatus::PlayerDriving);
        y.world.stepSeconds(1.0f);
        c.setInputs(1, 0, false);
        y.runUntil(10, [&] { return c.speedKmh() > 45.0f; });
        EXPECT_NEAR(m.lean(), 0.0f, 3.0f) << "upright on the straight";
        c.setInputs(0.4f, steer, false);
        float deepest = 0.0f;
        // The callback never says it is done, so this runs the full 4 s, 200 steps, and samples
        // the lean after each one. The deepest lean is the largest for one direction and the
        // smallest for the other.
        y.runUntil(4.0f, [&] {
            deepest = steer > 0 ? std::max(deepest, m.lean()) : std::min(deepest, m.lean());
            return false;
        });
        EXPECT_GT(deepest * steer, 10.0f) << "leans into the turn";
        // The 10 degrees on top of maxLean leave room for the lean to overshoot while the bike
        // settles into the turn.
        EXPECT_LT(deepest * steer, m.maxLean + 10.0f);
        EXPECT_EQ(c.wheelsOnGround(), 2);
        c.setInputs(0.4f, 0, false);
        y.runUntil(3.0f, [] { return false; });
        EXPECT_NEAR(m.lean(), 0.0f, 5.0f) << "and comes up again";
        EXPECT_GT(c.speedKmh(), 20.0f);
    }
}

TEST(Motorbike, AThrownRiderFliesOffAsABodyOfItsOwnAndTheEmptyBikeFallsOver) {
    Yard y;
    GameObject* bike = y.spawn("motorbike");
    CarController& c = controller(*bike);
    Motorbike& m = *bike->getComponent<Motorbike>();
    AIDriver& ai = bike->addComponent<AIDriver>();
    y.world.stepSeconds(0.5f);
    // The target is 400 m off, too far to reach in six seconds, so the bike is still moving when
    // the rider is thrown.
    ai.followPath({{0, 0, 400}}, 12.0f);
    y.runUntil(6, [] { return false; });
    ASSERT_TRUE(m.hasRider());
    // The rider is fetched while still on the bike, because the bike no longer has one after the
    // throw.
    GameObject* rider = m.rider.get();
    int thrown = 0;
    m.riderThrown.addListener([&] { ++thrown; });

    ASSERT_TRUE(m.dismountRider());
    EXPECT_FALSE(m.hasRider());
    EXPECT_EQ(rider->parent(), nullptr) << "off the bike";
    Rigidbody* body = rider->getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isKinematic());
    for (Collider* col : rider->getComponentsInChildren<Collider>(true))
        EXPECT_TRUE(col->enabled());
    EXPECT_EQ(c.status, VehicleStatus::EmptyEngineRunning) << "no one on it, the engine still running";
    EXPECT_EQ(thrown, 1);
    // The cry is looked for in the mixer's history by part of its clip name, so it does not matter
    // whether it is still playing.
    const auto& history = y.world->subsystem<AudioMixer>().history();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const AudioMixer::PlayRecord& r) {
        return r.clip.find("rider_cry") != std::string::npos;
    }));
    EXPECT_FALSE(m.dismountRider()) << "only once";

    // Moving more than 2 m in half a second takes over 4 m/s on average, which a rider dropped
    // without the bike's speed would not reach.
    const Vec3 riderStart = rider->transform().position();
    y.world.stepSeconds(0.5f);
    EXPECT_GT(rider->transform().position().z, riderStart.z + 2.0f) << "carried on by the bike's speed";
    y.world.stepSeconds(4.0f);
    EXPECT_GT(std::abs(m.lean()), 60.0f) << "without its rider the bike falls";
    EXPECT_LT(glm::length(bike->getComponent<Rigidbody>()->velocity()), 0.5f);
    // The Ref turns false once the object is destroyed, while the raw pointer would dangle. With
    // the 0.5 and 4 s before, these 6 s make 10.5 s since the throw, just past the removal.
    Ref<GameObject> gone = rider;
    y.world.stepSeconds(6.0f);
    EXPECT_FALSE(gone) << "the rider is removed ten seconds after the throw";
}
