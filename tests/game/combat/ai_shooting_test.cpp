// AI guns and fists: the gunman's bursts on his attack timer, the dice against HitAccuracy, the
// bullets for show, a target without health, the hit-reaction reset; the fists' combo requests;
// and the car shooter's own timer against a stand-in target vehicle.
#include "tests/game/combat/fight_fixture.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/instantiate.h"
#include "game/combat/car_ai_shooting.h"
#include "game/combat/character_health.h"
#include "game/combat/damage_able.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_ai_shooting.h"
#include "game/combat/fighting_ai.h"
#include "game/combat/hit_data.h"

#include <vector>

using namespace engine;
using namespace combat_test;

namespace {

// Takes every hit and notes when it came.
class Receiver : public Behaviour, public game::IDamageAble {
public:
    // Game time of each hit, in order, so a test can read the number of shots from the size and
    // their rhythm from the differences. The damage itself is ignored, so a target never dies in
    // the middle of a run.
    std::vector<float> hits;
    void Damage(game::HitData&) override { hits.push_back(Time::time()); }
};

// Stands in for the enemy AI's attack steps: Fire on every physics step.
class FireEveryStep : public Behaviour {
public:
    Ref<game::EnemyAIShooting> gun;
    Ref<GameObject> target;
    // Calls Fire far more often than the gun shoots; the gun's own timer decides when a burst
    // starts. The step does nothing once the gun is gone.
    void fixedUpdate() override {
        if (gun)
            gun->Fire(target.get());
    }
};

class AIGuns : public FightFixture {
protected:
    // A gunman whose own AI is off, so only the test pulls his trigger.
    game::EnemyAIShooting& gunman(Vec3 at = {0, 0, -6}) {
        GameObject& g = spawn("combat/gun_enemy", at, 0);
        // With Enemy left on, his own decisions could also call the gun and disturb the timer and
        // the shot counts.
        g.getComponent<game::Enemy>()->setEnabled(false);
        return *g.getComponent<game::EnemyAIShooting>();
    }
    // The object is given no collider, so a hit noted on it comes from the gun's dice and not from
    // a bullet striking it. Without the Receiver there is nothing on it that can take damage.
    GameObject& target(Vec3 at, bool withHealth = true) {
        GameObject& t = engine().createObject("Target");
        t.transform().setPosition(at);
        if (withHealth)
            t.addComponent<Receiver>();
        return t;
    }
    FireEveryStep& driver(game::EnemyAIShooting& gun, GameObject& t) {
        auto& d = engine().createObject("Driver").addComponent<FireEveryStep>();
        d.gun = &gun;
        d.target = &t;
        return d;
    }
    // Found by object name, so this depends on the spawned copies being called "Bullet".
    std::vector<Rigidbody*> bullets() {
        std::vector<Rigidbody*> out;
        for (Rigidbody* b : engine().findObjectsOfType<Rigidbody>())
            if (b->gameObject().name == "Bullet")
                out.push_back(b);
        return out;
    }
};

} // namespace

TEST_F(AIGuns, ABurstOfFourShotsComesAfterEveryFourSecondsOfAttackSteps) {
    game::EnemyAIShooting& gun = gunman();
    gun.HitAccuracy = 1.0f;
    GameObject& t = target({0, 0, 0.5f});
    auto& hits = t.getComponent<Receiver>()->hits;
    const float started = Time::time();
    driver(gun, t);
    // Ends 0.05 s before the 4 s attack time, so a burst that starts early shows up here.
    w().stepSeconds(3.95f);
    EXPECT_TRUE(hits.empty());
    // Brings the run to 5.15 s, which holds the shots at 4.0, 4.3, 4.6 and 4.9 s and nothing of a
    // next burst.
    w().stepSeconds(1.2f);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_NEAR(hits[0] - started, 4.0f, 0.05f);
    for (std::size_t i = 1; i < hits.size(); ++i)
        EXPECT_NEAR(hits[i] - hits[i - 1], 0.3f, 0.02f);
    // The counter ends one above TotalBurstCount, and that is also the number of shots: a setting
    // of 0 still gives one shot per burst, which other tests here rely on.
    EXPECT_EQ(gun.BurstCount, gun.TotalBurstCount + 1);
    EXPECT_EQ(gun.Target.get(), &t.transform());
    EXPECT_FALSE(bullets().empty()) << "bullets fly for show";
    EXPECT_EQ(stateOf(gun.gameObject()), "Shoot");
    // Now at 7.95 s, just before the second burst is due at 8.0 s.
    w().stepSeconds(2.8f);
    EXPECT_EQ(hits.size(), 4u);
    // At 9.15 s all four shots from 8.0 to 8.9 s have come. This shows the 4 s run from the start
    // of a burst: counted from its last shot at 4.9 s, only the first shot at 8.9 s would fit.
    w().stepSeconds(1.2f);
    EXPECT_EQ(hits.size(), 8u) << "the next burst, 4 s after the first";
}

TEST_F(AIGuns, TheDiceHitAtTheRateOfHitAccuracy) {
    game::EnemyAIShooting& gun = gunman();
    // One shot for each call of firing, so the number of calls is the number of dice rolls.
    gun.TotalBurstCount = 0;
    // An empty template keeps 2000 rolls per case from filling the scene with bullets; the hits
    // are counted without them.
    gun.Bullet = {};
    GameObject& t = target({0, 0, 0.5f});
    auto& hits = t.getComponent<Receiver>()->hits;
    gun.Target = &t.transform();
    // The limits allow for chance. With 2000 rolls at 0.5 the rate's standard deviation is about
    // 0.011, so 0.05 either way is over four of them, and 0.04 at 0.2 is similar. Accuracies of 1
    // and 0 leave nothing to chance and must match exactly.
    struct Case {
        float accuracy, low, high;
    } cases[] = {{0.5f, 0.45f, 0.55f}, {0.2f, 0.16f, 0.24f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    constexpr int kShots = 2000;
    for (const Case& c : cases) {
        gun.HitAccuracy = c.accuracy;
        // Each accuracy counts only its own hits; keeping the old ones would raise the next rate.
        hits.clear();
        for (int i = 0; i < kShots; ++i)
            gun.firing();
        const float rate = static_cast<float>(hits.size()) / kShots;
        EXPECT_GE(rate, c.low) << "HitAccuracy " << c.accuracy;
        EXPECT_LE(rate, c.high) << "HitAccuracy " << c.accuracy;
    }
}

TEST_F(AIGuns, AMissFliesAtHeightOneBesideTheTargetAndAHitAtIt) {
    game::EnemyAIShooting& gun = gunman();
    gun.TotalBurstCount = 0;
    GameObject& t = target({0, 3, 0.5f}); // raised well above the ground
    gun.Target = &t.transform();
    for (float accuracy : {0.0f, 1.0f}) {
        gun.HitAccuracy = accuracy;
        // Clears the bullet of the previous accuracy at once, so that exactly one is left to
        // measure after the next shot.
        for (Rigidbody* b : bullets())
            engine().destroyImmediate(&b->gameObject());
        gun.firing();
        w().stepFixed(1);
        const std::vector<Rigidbody*> flying = bullets();
        ASSERT_EQ(flying.size(), 1u);
        const Vec3 from = gun.muzzle->transform().position();
        const Vec3 v = flying[0]->velocity();
        ASSERT_GT(glm::length(v), 10.0f);
        const Vec3 aim = t.transform().position();
        if (accuracy == 0.0f) {
            // The next line divides by v.y, so a level flight has to stop the test here.
            ASSERT_GT(std::abs(v.y), 1e-3f);
            // Follows the straight line from the muzzle to height 1. With a muzzle at 1.5 and v.y
            // at -2, for example, the factor is (1 - 1.5) / -2 = 0.25 s of flight. The target sits
            // at height 3, so a miss aimed at the target's own height would be told apart.
            const Vec3 at = from + v * ((1.0f - from.y) / v.y); // where it passes height 1
            // A miss may land up to 2 m from the target measured on the ground plane; the
            // difference in height is left out.
            EXPECT_LE(glm::length(Vec2(at.x - aim.x, at.z - aim.z)), 2.0f + 1e-3f);
        } else {
            const Vec3 d = glm::normalize(aim - from);
            // The dot product of two unit vectors is 1 only when they point the same way, so this
            // checks direction whatever the bullet's speed.
            EXPECT_NEAR(glm::dot(glm::normalize(v), d), 1.0f, 1e-3f);
        }
    }
    w().stepSeconds(1.1f);
    EXPECT_TRUE(bullets().empty()) << "bullets go after a second";
}

TEST_F(AIGuns, AHitOnATargetWithoutHealthIsLoggedAndAHitReactionResetsTheTimer) {
    game::EnemyAIShooting& gun = gunman();
    gun.HitAccuracy = 1.0f;
    gun.TotalBurstCount = 0;
    GameObject& t = target({0, 0, 0.5f}, false);
    LogCapture log;
    gun.Target = &t.transform();
    // Called directly, without the attack timer, and leaves the one log entry that the count at
    // the end expects.
    gun.firing();
    EXPECT_TRUE(log.contains(LogLevel::Error, "Health Script is Not Attached To Player"));

    driver(gun, t);
    // Three seconds build the timer up but stay under the 4 s that would start a burst.
    w().stepSeconds(3.0f);
    EXPECT_GT(gun.TempAttactTime, 2.5f);
    gun.Anim->setBool("DamageReceiving", true);
    w().stepFixed(1);
    EXPECT_FLOAT_EQ(gun.TempAttactTime, 0.0f);
    // Longer than a full attack time, so a timer that still ran during the reaction would have
    // fired and logged a second error.
    w().stepSeconds(5.0f);
    EXPECT_EQ(log.count("Health Script is Not Attached To Player"), 1u) << "no burst during the reaction";
}

TEST_F(AIGuns, AStoppedClockHoldsTheTimerAndTheBurst) {
    game::EnemyAIShooting& gun = gunman();
    gun.HitAccuracy = 1.0f;
    GameObject& t = target({0, 0, 0.5f});
    auto& hits = t.getComponent<Receiver>()->hits;
    driver(gun, t);
    // Stops between the first shot at 4.0 s and the second at 4.3 s, so the clock is halted in the
    // middle of a burst.
    w().stepSeconds(4.1f);
    ASSERT_EQ(hits.size(), 1u);
    Time::setTimeScale(0.0f);
    const float timer = gun.TempAttactTime;
    w().stepSeconds(3.0f);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(gun.TempAttactTime, timer);
    Time::setTimeScale(1.0f);
    // Game time reaches 5.1 s, enough for the shots at 4.3, 4.6 and 4.9 s. The burst resumes where
    // it stood and does not start over.
    w().stepSeconds(1.0f);
    EXPECT_EQ(hits.size(), 4u) << "the burst carries on";
}

TEST_F(AIGuns, FistsRequestACombo_HoldTheRequest_AndAreRefusedWhileOneRuns) {
    GameObject& g = spawn("combat/fist_enemy", {-1.2f, 0, 0}, 90);
    g.getComponent<game::Enemy>()->setEnabled(false);
    auto& fists = *g.getComponent<game::FightingAI>();
    ASSERT_NE(fists.Combat.get(), nullptr);
    fists.firing();
    EXPECT_TRUE(fists.Combat->AttackInput);
    EXPECT_TRUE(stepUntilState(g, "Attack1", 0.3f));
    EXPECT_TRUE(stepUntilState(g, "Attack2", 1.0f)) << "the held request chains the combo";
    fists.firing(); // the combo still runs: no new one
    w().step();
    EXPECT_EQ(stateOf(g), "Attack2");
    EXPECT_TRUE(stepUntilState(g, "Attack3", 1.0f));
    // The fists leave the request up after the combo has chained; nothing in the attack states
    // takes it back by this point.
    EXPECT_TRUE(fists.Combat->AttackInput) << "left raised";

    EXPECT_TRUE(stepUntilState(g, "Locomotion", 2.0f));
    // Set by hand to a value other than 0, so that the reset made by firing can be seen.
    fists.TempAttactTime = 1.0f;
    fists.Anim->setBool("DamageReceiving", true);
    fists.firing();
    EXPECT_FLOAT_EQ(fists.TempAttactTime, 0.0f);
    w().step(3);
    EXPECT_EQ(stateOf(g), "Locomotion") << "no attack during a hit reaction";
}

TEST_F(AIGuns, TheCarShooterFiresBurstsAtItsTargetVehicleOnItsOwnTimer) {
    GameObject* car = instantiate(TemplateRef{"vehicles/hatchback", {}}, Vec3(0, 0, 20), euler(0, 90, 0));
    ASSERT_NE(car, nullptr);
    auto& damage = car->addComponent<Receiver>();
    GameObject& rider = engine().createObject("Rider");
    rider.transform().setPosition({-6, 0, 0});
    GameObject& point = engine().createObject("ShootPoint", &rider);
    point.transform().setLocalPosition({0, 1.6f, 0});
    auto& gun = rider.addComponent<game::CarAIShooting>();
    gun.TargetCar = &car->transform();
    gun.ShootPoint = &point.transform();
    gun.Bullet = TemplateRef{"combat/bullet", {}};
    gun.HitAccuracy = 1.0f;
    const float started = Time::time();
    w().stepSeconds(3.9f);
    EXPECT_TRUE(damage.hits.empty());
    // Steps one frame at a time and stops on the frame of the first hit. The bullet has not yet
    // left the shoot point then, which the position check below needs. The limit of 30 frames ends
    // the loop if no shot comes.
    for (int i = 0; i < 30 && damage.hits.empty(); ++i)
        w().step();
    ASSERT_EQ(damage.hits.size(), 1u);
    EXPECT_NEAR(damage.hits[0] - started, 4.0f, 0.05f);
    EXPECT_EQ(gun.Target.get(), &car->transform());
    const std::vector<Rigidbody*> flying = bullets();
    ASSERT_EQ(flying.size(), 1u);
    EXPECT_NEAR(glm::length(flying[0]->transform().position() - point.transform().position()), 0.0f, 1e-3f)
        << "from the shoot point";
    w().stepSeconds(1.0f);
    EXPECT_EQ(damage.hits.size(), 4u);

    gun.HitAccuracy = 0.0f;
    // Takes the run to about 9 s, past the 8 s mark where a burst 4 s after the first would begin,
    // so there are misses to judge.
    w().stepSeconds(4.0f);
    EXPECT_EQ(damage.hits.size(), 4u) << "misses hurt nothing";
    EXPECT_GE(gun.BurstCount, 1);
}

TEST_F(AIGuns, AGunmanWhoSeesThePlayerStandsAndShootsHim) {
    GameObject& g = spawn("combat/gun_enemy", {0, 0, 7}, 180);
    auto& ai = *g.getComponent<game::Enemy>();
    auto& gun = *g.getComponent<game::EnemyAIShooting>();
    gun.HitAccuracy = 1.0f;
    game::CharacterHealth& health = healthOf(player());
    w().stepSeconds(0.5f);
    EXPECT_EQ(ai.EnemyState, game::Enemy::State::Attack) << "7 m is within his reach of 9";
    // At 5.3 s one burst has had time to finish, with some slack for noticing the player, while a
    // second is still seconds away. The health is therefore 100 - 4 * 5 = 80.
    w().stepSeconds(4.8f);
    EXPECT_FLOAT_EQ(health.currentHealth, 80.0f) << "a burst of four shots of 5";
    EXPECT_GT(ai.AIShoot->BurstCount, 0);
}
