// The gunman's plain health (every hit counts, 0 survives, dying once, the bar over his head)
// and the group check that ends a fight 4 s after its last enemy.
#include "tests/game/combat/fight_fixture.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/ui/graphic.h"
#include "game/combat/enemies_checker.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_health.h"
#include "game/combat/enemy_spawner.h"
#include "game/combat/hit_data.h"

using namespace engine;
using namespace combat_test;

namespace {

// Covers the end of an enemy's life: the gunman's health, then the group that waits for its last
// member to fall. Hits go straight to Damage, which updates the health, the bar and the AI at
// once, while animations, the body's removal and the group's event need the world to be stepped.
// Death listeners count how often an enemy dies, and the group tests note the game time of each
// event. The last test joins both halves, from a spawned enemy to its group's event.
class GunmanHealth : public FightFixture {
protected:
    game::HitData hit(float damage) {
        game::HitData d;
        d.Damage = damage;
        d.DamageAnimation = "HitLeft"; // ignored: the plain health always plays "hit"
        return d;
    }
};

} // namespace

TEST_F(GunmanHealth, EveryHitCountsZeroSurvivesAndTheNextHitKillsOnce) {
    GameObject& g = spawn("combat/gun_enemy", {0, 0, 10}, 180);
    auto& h = *g.getComponent<game::EnemyHealth>();
    auto& ai = *g.getComponent<game::Enemy>();
    GameObject& barObject = engine().createObject("Bar");
    auto& bar = barObject.addComponent<Image>();
    h.HealthImage = &bar;
    int deaths = 0;
    h.OnDead.addListener([&] { ++deaths; });

    game::HitData d = hit(60);
    h.Damage(d);
    h.Damage(d); // no recovery time: the second counts too
    // MaxHealth is itself the running value and is not clamped: 100 - 60 - 60 = -20.
    EXPECT_FLOAT_EQ(h.MaxHealth, -20.0f);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(ai.Dead);

    // A second gunman, because the first is dead and the exact limit at 0 needs full health to
    // start from.
    GameObject& other = spawn("combat/gun_enemy", {3, 0, 10}, 180);
    auto& h2 = *other.getComponent<game::EnemyHealth>();
    auto& ai2 = *other.getComponent<game::Enemy>();
    int deaths2 = 0;
    h2.OnDead.addListener([&] { ++deaths2; });
    game::HitData hundred = hit(100);
    h2.Damage(hundred);
    EXPECT_FLOAT_EQ(h2.MaxHealth, 0.0f);
    EXPECT_EQ(deaths2, 0) << "0 is not below 0";
    EXPECT_TRUE(ai2.Damaged) << "the first hit turns him on the player";
    EXPECT_EQ(ai2.EnemyState, game::Enemy::State::Chase);
    EXPECT_TRUE(stepUntilState(other, "hit", 0.3f));

    game::HitData one = hit(1);
    h2.Damage(one);
    EXPECT_EQ(deaths2, 1);
    EXPECT_FALSE(h2.Collider->enabled());
    EXPECT_EQ(ai2.EnemyState, game::Enemy::State::None);
    h2.Damage(one); // a hit that still reaches him as he falls
    EXPECT_EQ(deaths2, 1) << "a dying enemy does not die twice";
    // The late hit is ignored completely: the health stays at -1 and does not fall to -2.
    EXPECT_FLOAT_EQ(h2.MaxHealth, -1.0f);
    EXPECT_TRUE(stepUntilState(other, "Die", 0.5f));

    // A Ref turns false once its object is destroyed, so it can be asked after the removal when
    // the plain reference may no longer be used.
    const Ref<GameObject> body(&other);
    // The wait for "Die" above took at most 0.5 s, so this ends no later than 3.0 s after the
    // death. The next 0.6 s takes it to at least 3.1 s.
    w().stepSeconds(2.5f);
    EXPECT_TRUE(body);
    w().stepSeconds(0.6f);
    EXPECT_FALSE(body) << "removed 3 s after his death";
}

TEST_F(GunmanHealth, TheBarOverHisHeadFallsWithHisHealth) {
    GameObject& g = spawn("combat/gun_enemy", {0, 0, 10}, 180);
    auto& h = *g.getComponent<game::EnemyHealth>();
    auto& bar = engine().createObject("Bar").addComponent<Image>();
    h.HealthImage = &bar;
    // The health goes 100, 75, 50, 10, so the bar shows 0.75, 0.5 and 0.1.
    for (float damage : {25.0f, 25.0f, 40.0f}) {
        game::HitData d = hit(damage);
        h.Damage(d);
        EXPECT_FLOAT_EQ(bar.fillAmount, h.MaxHealth / 100.0f);
    }
    EXPECT_FLOAT_EQ(bar.fillAmount, 0.1f);
    // Takes the health from 10 to -40, where the plain quotient would be -0.4.
    game::HitData last = hit(50);
    h.Damage(last);
    EXPECT_FLOAT_EQ(bar.fillAmount, 0.0f) << "an empty bar, not a negative one";
}

namespace {

class GroupCheck : public FightFixture {
protected:
    game::EnemiesChecker& checker(std::vector<GameObject*> group) {
        auto& c = engine().createObject("Group").addComponent<game::EnemiesChecker>();
        for (GameObject* g : group)
            c.Enemies.emplace_back(g);
        // Stores the time of each event, so a test can check the delay as well as the number.
        c.OnAllEnemyDied.addListener([this] { raised.push_back(Time::time()); });
        return c;
    }
    std::vector<float> raised;
};

} // namespace

TEST_F(GroupCheck, TheLastRemovalRaisesTheEventFourSecondsLaterAndAStrayOneRaisesItAgain) {
    GameObject& a = engine().createObject("A");
    GameObject& b = engine().createObject("B");
    GameObject& stray = engine().createObject("Stray");
    auto& c = checker({&a, &b});
    c.CheckForEnemies(&a);
    // A repeated call must not remove anyone else or start the countdown while b is still listed.
    c.CheckForEnemies(&a); // already gone: no change
    w().stepSeconds(5.0f);
    EXPECT_TRUE(raised.empty()) << "b is still standing";
    ASSERT_EQ(c.Enemies.size(), 1u);

    const float last = Time::time();
    c.CheckForEnemies(&b);
    // Just short of the 4 s delay; the 0.2 s after it crosses the mark.
    w().stepSeconds(3.9f);
    EXPECT_TRUE(raised.empty());
    w().stepSeconds(0.2f);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_NEAR(raised[0] - last, 4.0f, 0.05f);

    // The stray was never in the list. The list is already empty, though, so the call starts
    // another 4 s delay and a second event.
    c.CheckForEnemies(&stray);
    w().stepSeconds(4.1f);
    EXPECT_EQ(raised.size(), 2u) << "each call that finds the list empty raises it";
}

TEST_F(GroupCheck, AnEnemyRemovedWithoutItsCallCountsAsGoneAndTheClockStandsBehindPanels) {
    GameObject& a = engine().createObject("A");
    GameObject& b = engine().createObject("B");
    auto& c = checker({&a, &b});
    engine().destroy(&b);
    // The step lets the destruction take effect, so b's entry refers to nothing when a is
    // reported.
    w().step();
    // Only the dead entry for b remains after a goes, and it must not keep the group alive.
    c.CheckForEnemies(&a);
    Time::setTimeScale(0.0f);
    // Longer than the delay, so a countdown in real time would raise the event here.
    w().stepSeconds(6.0f);
    EXPECT_TRUE(raised.empty()) << "game time stands while the time scale is 0";
    Time::setTimeScale(1.0f);
    w().stepSeconds(4.1f);
    EXPECT_EQ(raised.size(), 1u);
}

TEST_F(GroupCheck, ASpawnedEnemyJoinsTheGroupAndItsDeathReportsThere) {
    GameObject& spot = engine().createObject("Spot");
    spot.transform().setPositionAndRotation({-6, 0, 6}, euler(0, 180, 0));
    auto& spawner = spot.addComponent<game::EnemySpawner>();
    spawner.Template = TemplateRef{"combat/fist_enemy", {}};
    auto& group = checker({});
    spawner.Group = &group;
    spawner.ChaseOnSpawn = true;
    int spawned = 0;
    spawner.OnSpawned.addListener([&] { ++spawned; });
    spawner.Spawn();
    ASSERT_TRUE(spawner.LastSpawned);
    GameObject& copy = *spawner.LastSpawned;
    EXPECT_EQ(spawned, 1);
    EXPECT_EQ(copy.transform().parent(), &spot.transform());
    // The copy is a child of the spot but stands exactly on it in the world, so the spot's
    // position is not applied twice.
    EXPECT_NEAR(glm::length(copy.transform().position() - Vec3(-6, 0, 6)), 0.0f, 1e-4f);
    ASSERT_EQ(group.Enemies.size(), 1u);
    // ChaseOnSpawn shows in the enemy's state only after the new object has been stepped.
    w().step(2);
    EXPECT_EQ(copy.getComponent<game::Enemy>()->EnemyState, game::Enemy::State::Chase);

    game::HitData d;
    // Far more than his health, so one hit kills and no recovery time comes between.
    d.Damage = 1000;
    d.DamageAnimation = "hit";
    copy.getComponent<game::CharacterHealth>()->Damage(d);
    // Checked without a step in between: the death reports to the group within the Damage call,
    // and only the event waits for the 4 s.
    EXPECT_TRUE(group.Enemies.empty());
    w().stepSeconds(4.1f);
    EXPECT_EQ(raised.size(), 1u);
}
