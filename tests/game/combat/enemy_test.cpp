// Enemies on foot on the fight fixture: the vision cone and line of sight, the patrol on the
// navigation mesh (and its bounded search), the chase with and without a hit, the attack reach
// and its "State", the freezes (hit reactions, a stopped clock), a hit and a death reaching the
// enemy through its health, the friend who follows the player, and the path drawing.
#include "tests/game/combat/fight_fixture.h"

#include "engine/core/debug_draw.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_ai_shooting.h"
#include "game/combat/friend_ai.h"
#include "game/combat/hit_data.h"
#include "game/combat/nav_mesh_path_debuger.h"

using namespace engine;
using namespace combat_test;
using game::Enemy;

namespace {

// Decoys go on this layer so that the enemy's detection query lists them together with the player.
constexpr int kPlayerLayer = 8;

// Headings in these tests follow one rule: yaw 0 looks along +z, 90 along +x, 180 along -z. An
// enemy at x = 4 therefore needs -90 to look at the player at the origin.
class Enemies : public FightFixture {
protected:
    // A fist enemy at `at`, looking along yaw; the player stands at the origin.
    Enemy& thug(Vec3 at, float yaw) {
        GameObject& g = spawn("combat/fist_enemy", at, yaw);
        auto* e = g.getComponent<Enemy>();
        EXPECT_NE(e, nullptr);
        return *e;
    }
    // A thug 4 m east of the player, turned `off` degrees away from looking straight at him.
    Enemy& thugLookingPast(float off) { return thug({4, 0, 0}, -90.0f + off); }

    GameObject& decoy(Vec3 at) {
        GameObject& g = engine().createObject("Decoy");
        g.layer = kPlayerLayer;
        g.transform().setPosition(at);
        auto& c = g.addComponent<CapsuleCollider>();
        c.setCenter({0, 0.95f, 0});
        c.setHeight(1.8f);
        c.setRadius(0.3f);
        return g;
    }
    GameObject& wall(Vec3 at, Vec3 size) {
        GameObject& g = engine().createObject("Wall");
        g.transform().setPosition(at);
        g.addComponent<BoxCollider>().setSize(size);
        w().stepFixed(1);
        return g;
    }
    // Keeps the enemy from walking: its agent may plan but not move.
    void holdStill(Enemy& e) { e.Agent->speed = 0.0f; }
    // Turns seconds into physics steps of 0.02 s. The added 0.5 rounds to the nearest step, so 0.3
    // s gives 15 steps even if the division lands slightly under 15.
    void stepFixed(float seconds) { w().stepFixed(static_cast<int>(seconds / 0.02f + 0.5f)); }
};

} // namespace

TEST_F(Enemies, TheVisionConeSeesOnlyStrictlyInsideHalfItsOpening) {
    // Each pair brackets half the opening: 5 degrees gives 2.5, so 2.4 is seen and 2.6 is not; 120
    // gives 60, so 59 is seen and 61 is not.
    struct Case {
        float viewAngle, off;
        bool seen;
    } cases[] = {
        {5, 0, true},   {5, 2.4f, true}, {5, 2.6f, false}, {5, 3, false},
        {5, 45, false}, {120, 59, true}, {120, 61, false},
    };
    Enemy& e = thugLookingPast(0);
    for (const Case& c : cases) {
        e.viewAngle = c.viewAngle;
        e.transform().setRotation(euler(0, -90.0f + c.off, 0));
        e.detect();
        EXPECT_EQ(e.Detected, c.seen) << "viewAngle " << c.viewAngle << ", " << c.off << " degrees off";
        EXPECT_EQ(e.Target.get() == &player().transform(), c.seen);
        // Without this the player found at 2.4 degrees would still be the target in the 2.6 case,
        // which expects none.
        e.Target = nullptr;
    }
    // Exactly at half the opening is outside it.
    e.transform().setRotation(euler(0, -87.5f, 0));
    // The angle is measured from the real positions and heading instead of taken as 2.5, because
    // rounding in the rotation could put the player on either side of the edge. Twice the measured
    // angle then places him exactly on it.
    const Vec3 toPlayer = glm::normalize(player().transform().position() - e.transform().position());
    const float off = angle(toPlayer, e.transform().forward());
    e.viewAngle = 2.0f * off;
    e.detect();
    EXPECT_FALSE(e.Detected);
    e.viewAngle = 2.0f * off + 1e-3f;
    e.detect();
    EXPECT_TRUE(e.Detected);
    // The cone still holds him, so distance alone decides here: the near side of his capsule is 4
    // - 0.3 = 3.7 m away, more than 3.5.
    e.viewRadius = 3.5f; // the player's capsule reaches 0.3 m towards the enemy
    e.detect();
    EXPECT_FALSE(e.Detected) << "beyond viewRadius";
}

TEST_F(Enemies, AWallAtChestHeightBlocksSightAndAKerbDoesNot) {
    Enemy& e = thugLookingPast(0);
    // The kerb and the wall both stand halfway to the player and differ in height: the kerb's top
    // is at 0.15 + 0.15 = 0.3 m, while the wall below fills the space from the ground to 3 m.
    GameObject& kerb = wall({2, 0.15f, 0}, {0.3f, 0.3f, 3});
    e.detect();
    EXPECT_TRUE(e.Detected) << "the sight line runs a metre above the feet";
    wall({2, 1.5f, 0}, {0.3f, 3, 3});
    e.Target = nullptr; // a pass that sees nobody keeps the last target
    e.detect();
    EXPECT_FALSE(e.Detected);
    EXPECT_EQ(e.Target.get(), nullptr);
    (void)kerb;
}

// One pass judges its results in turn. Each one overwrites Detected, while Target changes only for
// a body strictly nearer than the one held, so the two can disagree after the same pass.
TEST_F(Enemies, ALaterResultDecidesDetectedButNotAFartherOrEqualTarget) {
    Enemy& e = thugLookingPast(0);
    // Half of 200 is 100 degrees, so the decoy is outside the cone while it stands behind the
    // enemy at 180 and inside it once moved to 90.
    e.viewAngle = 200.0f;
    // Made after the player, so the query lists it second.
    GameObject& behind = decoy({8, 0, 0});
    e.detect();
    EXPECT_FALSE(e.Detected) << "the last result, behind the enemy, was outside the cone";
    EXPECT_EQ(e.Target.get(), &player().transform()) << "but the pass found the player first";
    ASSERT_EQ(e.Enemies.size(), 1u);

    behind.transform().setPosition({4, 0, 4}); // as far as the player, 90 degrees off: in the wide cone
    w().stepFixed(1);
    e.Target = nullptr;
    e.detect();
    EXPECT_TRUE(e.Detected);
    EXPECT_EQ(e.Target.get(), &player().transform()) << "a tie keeps the first";
    // Both bodies are in sight now, yet the list still holds a single entry.
    EXPECT_EQ(e.Enemies.size(), 1u);
}

TEST_F(Enemies, AnEnemyNeverTakesItsOwnBodyForATarget) {
    Enemy& e = thugLookingPast(180); // looking away from the player
    // The mask takes in its own body, the cone is a full circle and the radius of 1 m reaches no
    // other figure, so only the enemy's exclusion of itself can leave it without a target.
    e.DetectLayer = 1 << 9;          // its own layer
    e.viewAngle = 360.0f;
    e.viewRadius = 1.0f;
    e.detect();
    EXPECT_FALSE(e.Detected);
    EXPECT_EQ(e.Target.get(), nullptr);
    EXPECT_FALSE(e.AttactSphere());
}

TEST_F(Enemies, PatrolPicksAPointOfTheMeshAndWalksThereByRootMotion) {
    Enemy& e = thug({-10, 0, -10}, 180);
    const Vec3 start = e.transform().position();
    stepFixed(0.1f);
    ASSERT_TRUE(e.Agent->hasPath());
    EXPECT_LE(glm::length(e.Agent->destination() - start), 2.0f * e.PatrolRadiusMax);
    EXPECT_LT(e.PatrolTimer, 0.15f) << "the first patrol step picks a point at once";
    stepFixed(2.0f);
    EXPECT_EQ(e.EnemyState, Enemy::State::Patrol);
    EXPECT_GT(e.Anim->getFloat("Walk"), 0.1f);
    EXPECT_GT(glm::length(e.transform().position() - start), 0.5f);
    // The agent keeps a simulated position of its own while the animation moves the character, so
    // the two would drift apart if they were not brought together as it walks.
    EXPECT_NEAR(glm::length(e.transform().position() - e.Agent->nextPosition()), 0.0f, 0.05f)
        << "the character and its agent stay together";
}

TEST_F(Enemies, APatrolPointSearchWithoutAnswerGivesUpOnceAndWaitsInPlace) {
    Enemy& e = thug({-10, 0, -10}, 180);
    // Opened after the spawn, so nothing logged during the enemy's first frame enters the counts.
    LogCapture log;
    e.GroundLayer = 1 << 3; // no area of the fixture's mesh
    e.PatrolTime = 0.5f;
    // A timer already at its period makes the first search due at once. The 1.3 s then hold
    // searches at about 0, 0.5 and 1.0 s, which is why "Calling" may appear three times but the
    // warning only once.
    e.PatrolTimer = e.PatrolTime;
    const Vec3 start = e.transform().position();
    stepFixed(1.3f); // three patrol periods
    EXPECT_EQ(log.count("no patrol point found"), 1u);
    EXPECT_LE(log.count("Calling"), 3u);
    EXPECT_LT(glm::length(e.transform().position() - start), 0.3f);
    EXPECT_EQ(e.EnemyState, Enemy::State::Patrol);
}

TEST_F(Enemies, AnUndamagedEnemyGivesUpAChaseAfterSixSecondsWithoutSight) {
    Enemy& e = thug({0, 0, 20}, 180);
    // Held at 20 m, it cannot walk into attack reach and leave the chase that way.
    holdStill(e);
    // Starts the chase directly, without a sighting or a hit; the tiny view radius then keeps the
    // player from being seen, so the time without sight runs from the start.
    e.SetTarget();
    e.viewRadius = 0.1f;
    stepFixed(5.8f);
    EXPECT_EQ(e.EnemyState, Enemy::State::Chase);
    // The two stretches bracket the limit: still chasing at 5.8 s, given up by 6.1 s. The counter
    // must be back at zero, or the next chase would start with time already used.
    stepFixed(0.3f);
    EXPECT_EQ(e.EnemyState, Enemy::State::Patrol);
    EXPECT_FLOAT_EQ(e.currentPatrolDistance, 0.0f);
}

TEST_F(Enemies, AnEnemyThatWasHitKeepsChasingATargetItCannotSee) {
    Enemy& e = thug({0, 0, 20}, 0); // its back to the player
    holdStill(e);
    game::HitData d;
    d.Damage = 10;
    d.DamageAnimation = "hit";
    e.gameObject().getComponent<game::CharacterHealth>()->Damage(d);
    // Checked before any step: the hit passes from the health to the enemy within the call itself,
    // and it names the player as target although the enemy is facing away.
    EXPECT_TRUE(e.Damaged);
    EXPECT_EQ(e.EnemyState, Enemy::State::Chase);
    EXPECT_EQ(e.Target.get(), &player().transform());
    // More than twice the six seconds after which an enemy that was not hit gives up.
    stepFixed(15.0f);
    EXPECT_FALSE(e.Detected);
    EXPECT_EQ(e.EnemyState, Enemy::State::Chase);
    // While chasing, the agent is told to halt at attack reach, not on top of the target.
    EXPECT_FLOAT_EQ(e.Agent->stoppingDistance, e.AttackDistance);
}

TEST_F(Enemies, EnteringAttackSetsStateOneAndEachStepOutOfReachSetsZero) {
    Enemy& e = thug({-1.2f, 0, 0}, 90);
    // It must not follow when the player is moved away below, or it would come back into reach and
    // the time out of reach would start again.
    holdStill(e);
    stepFixed(0.1f);
    ASSERT_EQ(e.EnemyState, Enemy::State::Attack);
    EXPECT_EQ(e.Anim->getInteger("State"), 1);
    EXPECT_EQ(e.Target.get(), &player().transform());

    player().transform().setPosition({0, 0, -8});
    stepFixed(1.0f);
    EXPECT_EQ(e.EnemyState, Enemy::State::Attack) << "out of reach for less than ChaseAfterAttackDistance";
    // EnemyState and the animator's "State" are separate: the enemy is still in Attack while the
    // integer has already dropped to 0.
    EXPECT_EQ(e.Anim->getInteger("State"), 0);
    // 1.0 + 1.05 = 2.05 s out of reach in all, now past ChaseAfterAttackDistance, which is
    // compared with time here.
    stepFixed(1.05f);
    EXPECT_EQ(e.EnemyState, Enemy::State::Chase);
    EXPECT_FLOAT_EQ(e.CurrentChaseDistance, 0.0f);
}

TEST_F(Enemies, InReachTheAttackHandsTheTargetToTheFistsOnTheirTimer) {
    Enemy& e = thug({-1.2f, 0, 0}, 90);
    holdStill(e);
    auto& fists = *e.AIShoot;
    stepFixed(0.1f);
    ASSERT_EQ(e.EnemyState, Enemy::State::Attack);
    // With the 0.1 s above this stops 0.1 s before the fists' timer runs out, so no punch may have
    // started; the 0.4 s that follow carry it past that point.
    stepFixed(fists.AttackTime - 0.2f);
    EXPECT_NE(stateOf(e.gameObject()), "Attack1");
    w().stepSeconds(0.4f);
    EXPECT_TRUE(stepUntilState(e.gameObject(), "Attack2", 1.0f)) << "the combo starts and chains";
    EXPECT_EQ(fists.Target.get(), &player().transform());
}

TEST_F(Enemies, NothingStepsWhileAReactionPlaysOrTheClockStands) {
    Enemy& e = thug({-10, 0, -10}, 180);
    stepFixed(0.5f);
    const float timer = e.PatrolTimer;

    // The flag is set by hand, without a hit, so that no damage, chase or recovery mixes with the
    // freeze being tested.
    e.Anim->setBool("DamageReceiving", true);
    stepFixed(1.0f);
    EXPECT_FLOAT_EQ(e.PatrolTimer, timer);
    e.Anim->setBool("DamageReceiving", false);

    Time::setTimeScale(0.0f);
    const Vec3 frozen = e.transform().position();
    w().stepSeconds(2.0f);
    EXPECT_FLOAT_EQ(e.PatrolTimer, timer);
    EXPECT_NEAR(glm::length(e.transform().position() - frozen), 0.0f, 1e-4f);
    Time::setTimeScale(1.0f);
    // The timer has to move on from the value it was held at, which shows that the freeze paused
    // the patrol and did not end it.
    stepFixed(0.2f);
    EXPECT_GT(e.PatrolTimer, timer);
}

TEST_F(Enemies, DeathThroughItsHealthStopsTheEnemyForGood) {
    Enemy& e = thug({0, 0, 6}, 180);
    game::HitData d;
    d.Damage = 1000;
    d.DamageAnimation = "hit";
    // One blow far above its health. Everything checked up to the collider must already hold when
    // the call returns, with no step in between.
    e.gameObject().getComponent<game::CharacterHealth>()->Damage(d);
    EXPECT_TRUE(e.Dead);
    EXPECT_EQ(e.EnemyState, Enemy::State::None);
    EXPECT_TRUE(e.Agent->isStopped());
    EXPECT_FALSE(e.collider->enabled());
    // On a living enemy this call starts a chase, so it is a fair try at waking a dead one.
    e.SetTarget();
    EXPECT_EQ(e.EnemyState, Enemy::State::None) << "no event brings it back";
    const Vec3 at = e.transform().position();
    stepFixed(0.5f);
    EXPECT_NEAR(glm::length(e.transform().position() - at), 0.0f, 0.05f);
}

TEST_F(Enemies, AFriendFollowsThePlayerAndGoesForTheEnemiesItSees) {
    dummy().setActive(false); // an Enemy-layer figure the friend would go for at once
    GameObject& g = spawn("combat/friend", {-8, 0, 0}, 90);
    auto& f = *g.getComponent<game::FriendAI>();
    EXPECT_EQ(f.Player.get(), &player().transform());
    stepFixed(0.2f);
    EXPECT_EQ(f.EnemyState, Enemy::State::Patrol);
    EXPECT_NEAR(glm::length(f.Agent->destination() - player().transform().position()), 0.0f, 0.2f);
    EXPECT_FLOAT_EQ(f.Agent->stoppingDistance, 2.5f);
    // It starts 8 m away and only has to come within 6, so the check does not depend on its exact
    // pace or on where it stops.
    stepFixed(3.0f);
    EXPECT_LT(glm::length(g.transform().position() - player().transform().position()), 6.0f);

    Enemy& foe = thug({-4, 0, 3}, 180);
    holdStill(foe);
    f.transform().setRotation(euler(0, 0, 0));
    // Turned by hand, because the walk may have left it looking anywhere and the foe has to be
    // inside its view cone.
    f.transform().lookAt(foe.transform().position());
    stepFixed(0.1f);
    EXPECT_EQ(f.EnemyState, Enemy::State::Chase);
    EXPECT_EQ(f.Target.get(), &foe.transform());
}

TEST_F(Enemies, ThePathDrawingShowsOnlyInTheOverlay) {
    Enemy& e = thug({-10, 0, -10}, 180);
    // Long enough for the patrol to have a path, so the empty line list below comes from the
    // hidden overlay and not from having nothing to draw.
    stepFixed(0.5f);
    auto& debug = engine().subsystem<DebugDraw>();
    EXPECT_TRUE(debug.lines().empty()) << "hidden overlay, nothing drawn";
    debug.setVisible(true);
    w().step();
    EXPECT_FALSE(debug.lines().empty());
    EXPECT_FALSE(debug.spheres().empty()) << "the path's corners";
    for (const auto& s : debug.spheres())
        EXPECT_FLOAT_EQ(s.radius, 0.1f);
    (void)e;
}

TEST_F(Enemies, AThugKilledInTheMiddleOfHisComboFallsInsteadOfFightingOn) {
    Enemy& e = thug({-1.2f, 0, 0}, 90);
    // With the enemy component off, only the call below starts the combo, and the moment of the
    // killing blow stays fixed.
    e.setEnabled(false);
    e.AIShoot->firing(); // the fists' request, held up
    ASSERT_TRUE(stepUntilState(e.gameObject(), "Attack2", 1.5f));
    w().stepSeconds(0.38f); // just short of the point where the cross chains to the kick
    game::HitData d;
    d.Damage = 1000;
    d.DamageAnimation = "hit";
    e.gameObject().getComponent<game::CharacterHealth>()->Damage(d);
    EXPECT_TRUE(stepUntilState(e.gameObject(), "Die", 0.5f));
    w().stepSeconds(0.5f);
    // Looked at again half a second later, since a chain already under way could pull the animator
    // out of "Die" after it got there.
    EXPECT_EQ(stateOf(e.gameObject()), "Die");
}

TEST_F(Enemies, SightAndReachSeeBodiesNotSensorsAndTheLungesStopShortOfTheTarget) {
    Enemy& e = thug({-1.0f, 0, 0}, 90);
    holdStill(e);
    stepFixed(0.1f);
    ASSERT_EQ(e.EnemyState, Enemy::State::Attack);
    for (int combo = 0; combo < 3; ++combo) {
        e.AIShoot->firing();
        // 150 frames are 2.5 s, time for a combo to play out before the next request. The distance
        // is checked in every frame, as a lunge could come too close and draw back between two
        // samples.
        for (int i = 0; i < 150; ++i) {
            w().step();
            const Vec3 d = e.transform().position() - player().transform().position();
            // Only x and z count, so a difference in height cannot hide an overlap on the ground.
            ASSERT_GE(glm::length(Vec2(d.x, d.z)), 0.69f) << "combo " << combo << ", frame " << i;
        }
    }
    // With his capsule off (as in death) only his feet's step triggers are left on his layer.
    player().getComponent<CapsuleCollider>()->setEnabled(false);
    w().stepFixed(1);
    e.Target = nullptr;
    // The triggers are still close by, so a query that counted them would answer true here.
    e.detect();
    EXPECT_FALSE(e.Detected);
    EXPECT_FALSE(e.AttactSphere());
}
