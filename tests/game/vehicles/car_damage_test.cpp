// The chase car's health and the chased cars' destruction: the thresholds (exactly 0 and
// exactly half), the smoke spawned once, the explosion once with its event, the wreck no longer
// driven and removed on time, the player's car failing the activity once; and the blast's push.
#include "tests/game/vehicles/vehicle_action_fixture.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_shape.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "game/combat/hit_data.h"
#include "game/vehicles/car_explosion.h"
#include "game/vehicles/car_health.h"
#include "game/vehicles/follow_car_blast.h"

using namespace engine;
using namespace vehicle_action_test;

namespace {

// Adds the two kinds of car to the shared vehicle fixture: enemy() builds a chased car with a
// FollowCarBlast, playerCar() the player's car with a CarHealth. Both report OnDied to the same
// counter, so a test that uses one car can read died as the number of times it blew up.
class CarDamage : public VehicleAction {
protected:
    game::FollowCarBlast& enemy(Vec3 at = {0, 0, 20}) {
        GameObject& g = car(at);
        auto& blast = g.addComponent<game::FollowCarBlast>();
        blast.CarDataParticles = particles;
        blast.SmokePoint = &world.create("SmokePoint", &g).transform();
        blast.OnDied.addListener([this] { ++died; });
        // The step comes after the wiring, so the component starts with its fields and listener in
        // place.
        world.step();
        return blast;
    }
    game::CarHealth& playerCar(float health) {
        GameObject& g = car({0, 0, 0});
        auto& h = g.addComponent<game::CarHealth>();
        // Set before the first step, because the health found at the start also becomes the
        // slider's maximum.
        h.Health = health;
        h.CarDataParticles = particles;
        h.OnDied.addListener([this] { ++died; });
        world.step();
        return h;
    }
    game::HitData hit(float damage) {
        game::HitData d;
        d.Damage = damage;
        return d;
    }
    int died = 0;
};

} // namespace

// Health runs 200, 101, 100, 50, 0. The two thresholds are met exactly, so a comparison that left
// out the equal case would fail at 100 or at 0.
TEST_F(CarDamage, AChasedCarSmokesOnceFromHalfHealthAndExplodesAtExactlyZero) {
    game::FollowCarBlast& blast = enemy();
    EXPECT_EQ(blast.TotalHealth, 200.0f);
    blast.KillAI(99.0f);
    EXPECT_FALSE(blast.IsDoneInstiantiate) << "101 is above half";
    blast.KillAI(1.0f);
    ASSERT_TRUE(blast.IsDoneInstiantiate) << "exactly half smokes";
    GameObject* smoke = blast.Obj.get();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->parent(), &blast.SmokePoint->gameObject());
    blast.KillAI(50.0f);
    EXPECT_EQ(blast.Obj.get(), smoke) << "the smoke is spawned once";
    // The count is taken after a frame, so a second smoke from the last hit would be in it.
    world.step();
    EXPECT_EQ(effects("CarSmoke"), 1);
    EXPECT_FALSE(blast.isDead);

    blast.KillAI(50.0f); // exactly 0
    EXPECT_TRUE(blast.isDead);
    EXPECT_EQ(died, 1);
    EXPECT_EQ(blast.gameObject().layer, 0);
    // Removing the smoke and the driving components takes effect with the frame, so they are
    // looked for after it.
    world.step();
    EXPECT_EQ(blast.Obj.get(), nullptr) << "the smoke goes with the explosion";
    EXPECT_EQ(blast.gameObject().getComponent<AIDriver>(), nullptr);
    EXPECT_EQ(blast.gameObject().getComponent<CarController>(), nullptr);
    EXPECT_EQ(effects("CarExplosion"), 1);
    ASSERT_NE(blast.rigid.get(), nullptr);
    EXPECT_FLOAT_EQ(blast.rigid->mass(), 1.0f);
    for (RenderShape* s : blast.gameObject().getComponentsInChildren<RenderShape>(true))
        EXPECT_LT(s->color.r + s->color.g + s->color.b, 0.8f) << "a burnt husk: " << s->gameObject().path();
}

TEST_F(CarDamage, OneBigHitLeavesNoSmokeAndHitsOnTheWreckChangeNothing) {
    game::FollowCarBlast& blast = enemy();
    // The wreck is destroyed before the test ends. The Ref shows that as null, where the blast
    // reference would dangle.
    Ref<GameObject> wreck = &blast.gameObject();
    // 500 is more than the full 200, so one call passes half health and zero together and runs
    // both the smoke and the explosion.
    blast.KillAI(500.0f);
    EXPECT_TRUE(blast.IsDoneInstiantiate) << "spawned and destroyed in the same step";
    world.step();
    EXPECT_EQ(effects("CarSmoke"), 0);
    // Read after the explosion: hits on a wreck must not lower the health any further or raise the
    // event again.
    const float health = blast.Health;
    for (int i = 0; i < 5; ++i)
        blast.KillAI(10.0f);
    EXPECT_EQ(blast.Health, health);
    EXPECT_EQ(died, 1) << "OnDied is raised once";

    for (Collider* c : wreck->getComponents<Collider>())
        EXPECT_FALSE(c->enabled()) << "its own shapes are off for a second";
    // The waits add up from the explosion: 1.1 s is past the second without colliders, 4.8 s is
    // just before the removal and 5.2 s just after it.
    run(1.1f);
    for (Collider* c : wreck->getComponents<Collider>())
        EXPECT_TRUE(c->enabled());
    run(3.7f);
    EXPECT_TRUE(wreck) << "still there 4.8 s after the explosion";
    run(0.4f);
    EXPECT_FALSE(wreck) << "removed 5 s after it";
}

// The rule differs from the chased cars', which blow up at exactly zero: here the health has to
// fall below it. 100 - 100 = 0 keeps the car going, and one more point ends it.
TEST_F(CarDamage, ThePlayersCarAtExactlyZeroKeepsGoingAndTheNextHitBlowsItUp) {
    game::CarHealth& h = playerCar(100.0f);
    EXPECT_EQ(h.HealthSlider.get(), playerSlider);
    EXPECT_FLOAT_EQ(playerSlider->maxValue(), 100.0f);
    EXPECT_FLOAT_EQ(playerSlider->value(), 100.0f);
    auto d = hit(100.0f);
    h.Damage(d);
    EXPECT_FALSE(h.isDead) << "exactly 0 keeps running";
    run(1.2f);
    EXPECT_NEAR(playerSlider->value(), 0.0f, 1e-3f) << "the slider heads for the health";
    // Opened just before the last hit, so the message found must come from that hit and not from
    // the one that reached zero.
    LogCapture log;
    auto last = hit(1.0f);
    h.Damage(last);
    EXPECT_TRUE(h.isDead);
    EXPECT_TRUE(log.contains("MissionFailed"));
    EXPECT_EQ(died, 1);
    world.step();
    EXPECT_EQ(h.gameObject().getComponent<CarController>(), nullptr) << "the wreck is not driven";
    EXPECT_EQ(h.gameObject().layer, 0);
}

TEST_F(CarDamage, ThePlayersCarDestroyedFailsTheActivityOnceThreeSecondsLater) {
    game::CarHealth& h = playerCar(30.0f);
    // 30 - 40 = -10, so the first hit already destroys the car, and the repeated hits below land
    // on a wreck.
    auto d = hit(40.0f);
    const float exploded = Time::time();
    h.Damage(d);
    float failedAt = -1.0f;
    activity->OnFailed.addListener([&] { failedAt = Time::time(); });
    for (int i = 0; i < 180 && failures == 0; ++i) {
        // If a hit on the wreck started the countdown again, the failure would not come 3 s after
        // the explosion, or would come more than once.
        h.Damage(d); // hits keep coming at the wreck
        world.step();
    }
    ASSERT_EQ(failures, 1);
    EXPECT_NEAR(failedAt - exploded, 3.0f, 0.05f);
    EXPECT_TRUE(ui->MissionFailedPanel->activeSelf());
    // Put back to normal so that the five seconds below pass in game time, whatever the failure
    // did to the time scale.
    Time::setTimeScale(1.0f);
    run(5.0f);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(h.gameObject().activeInHierarchy()) << "the player's wreck stays";
}

TEST_F(CarDamage, TheBloodOverlayStaysWhileHitsComeAndFadesAboutOnePointThreeSecondsAfterTheLast) {
    game::CarHealth& h = playerCar(1000.0f);
    Image& blood = world.create("Blood", &ui->gameObject()).addComponent<Image>();
    blood.color.a = 0.0f;
    h.BloodImage = &blood;
    auto d = hit(5.0f);
    // The hits are 0.25 s apart, less than the overlay's hold, so it must not start to fade
    // between them. Ten hits of 5 take 1000 down to 950.
    for (int i = 0; i < 10; ++i) {
        h.Damage(d);
        run(0.25f);
        EXPECT_GT(blood.color.a, 0.1f) << "hit " << i;
    }
    // The last fade-in completed ~0.3 s after the last hit; 1 s later the fade-out starts.
    run(0.05f + 1.0f);
    EXPECT_GT(blood.color.a, 0.2f);
    // About 1.3 s after the last hit the overlay was still visible; this brings it to 1.8 s, when
    // the fade must be over.
    run(0.5f);
    EXPECT_NEAR(blood.color.a, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(h.Health, 950.0f);
    run(1.0f);
    EXPECT_NEAR(playerSlider->value(), 950.0f, 1e-2f) << "the slider ends on the latest health";
    EXPECT_NEAR(playerSlider->transform().localScale().x, 1.0f, 1e-3f) << "punches end at the start scale";
}

TEST_F(CarDamage, TheBlastPushesBodiesAroundLessWithDistanceAndNotTheWreck) {
    auto crate = [&](const std::string& name, Vec3 at) -> Rigidbody& {
        GameObject& g = box(name, at, Vec3(0.6f));
        auto& body = g.addComponent<Rigidbody>();
        body.setMass(20.0f);
        return body;
    };
    // From the blast at (0, 0, 20) the crates stand 3 m to the right, 6 m to the left and 20 m
    // away. That gives two directions, two strengths and one body out of reach.
    Rigidbody& near = crate("Near", {3, 0.3f, 20});
    Rigidbody& far = crate("Far", {-6, 0.3f, 20});
    Rigidbody& beyond = crate("Beyond", {0, 0.3f, 40});
    // Done before the blast, so that velocities left from dropping onto the ground don't count as
    // a push.
    world.stepFixed(25); // everything settles
    game::FollowCarBlast& blast = enemy({0, 0, 20});
    blast.UpForce = 0.0f; // the wreck's own kick out of the way
    blast.KillAI(1000.0f);
    world.step(2);
    auto* explosion = blast.gameObject().getComponentInChildren<game::CarExplosion>();
    ASSERT_NE(explosion, nullptr);
    // Near and Far make two; a third would mean that the wreck itself or the crate at 20 m was
    // pushed.
    EXPECT_EQ(explosion->pushedBodies(), 2);
    EXPECT_GT(near.velocity().x, 0.5f) << "away from the blast";
    EXPECT_LT(far.velocity().x, -0.1f);
    EXPECT_GT(glm::length(near.velocity()), glm::length(far.velocity()));
    EXPECT_LT(glm::length(beyond.velocity()), 0.05f);
    // The two ends of the falloff: nothing is left at the radius, and at the centre a mass of 1
    // reaches the cap.
    EXPECT_FLOAT_EQ(explosion->speedChangeAt(explosion->Radius, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(explosion->speedChangeAt(0.0f, 1.0f), explosion->MaxSpeedChange)
        << "capped for light bodies";
}
