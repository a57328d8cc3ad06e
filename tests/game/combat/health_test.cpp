// Character health: accepted and ignored hits, the hit pause and the recovery, the camera shake,
// death (once, the body held, the ragdoll, removal) and the player's death failing the activity.
#include "tests/game/combat/fight_fixture.h"

#include "engine/camera/camera_system.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/controls.h"
#include "game/combat/character_ragdoll.h"
#include "game/combat/hit_data.h"
#include "game/player/controller_input_manager.h"

using namespace engine;
using namespace combat_test;
using game::CharacterHealth;
using game::HitData;

namespace {

class Health : public FightFixture {
protected:
    // Builds a hit on the victim. With no attacker given there is nobody to turn to and no second
    // fighter to pause; a recovery of 0 lets the next hit count soon after.
    HitData hit(float damage, Animator* attacker = nullptr, float recover = 0.5f,
                const char* reaction = "HitLeft") {
        HitData d;
        d.Damage = damage;
        d.Enemy = attacker;
        d.RecoverTime = recover;
        d.DamageAnimation = reaction;
        return d;
    }
    // Tests compare this count before and after a hit, so impulses already running do not matter.
    std::size_t impulses() { return engine().subsystem<CameraSystem>().activeImpulseCount(); }
};

} // namespace

TEST_F(Health, AnAcceptedHitReactsTakesTheDamagePausesBothFightersAndRecovers) {
    CharacterHealth& victim = healthOf(dummy());
    Animator& a = animatorOf(attacker());
    Animator& v = animatorOf(dummy());
    int damaged = 0;
    victim.OnDamage.addListener([&] { ++damaged; });
    // Starting with his back to the attacker makes the turn visible; a dummy already facing him
    // would pass without turning.
    dummy().transform().setRotation(euler(0, 0, 0)); // facing away from the attacker
    const std::size_t shakesBefore = impulses();
    HitData d = hit(12.0f, &a, 0.5f);
    victim.Damage(d);
    // 300 - 12 = 288; the effects checked from here to the turn happen inside the call, before any
    // frame.
    EXPECT_FLOAT_EQ(victim.currentHealth, 288.0f);
    EXPECT_TRUE(v.getBool("DamageReceiving"));
    EXPECT_TRUE(victim.Recovering);
    EXPECT_EQ(victim.EnemyAnim.get(), &a);
    EXPECT_EQ(damaged, 1);
    EXPECT_GT(impulses(), shakesBefore) << "the camera shakes";
    EXPECT_FLOAT_EQ(v.speed, 0.1f);
    EXPECT_FLOAT_EQ(a.speed, 0.1f);
    const Vec3 toAttacker = glm::normalize(a.transform().position() - dummy().transform().position());
    EXPECT_NEAR(glm::dot(dummy().transform().forward(), Vec3(toAttacker.x, 0, toAttacker.z)), 1.0f, 1e-3f)
        << "turned to the attacker";

    EXPECT_TRUE(stepUntilState(dummy(), "HitLeft", 0.3f));
    w().stepSeconds(0.15f);
    EXPECT_FLOAT_EQ(v.speed, 1.0f) << "the hit pause is over";
    EXPECT_FLOAT_EQ(a.speed, 1.0f);
    // At least 0.15 + 0.4 = 0.55 s have passed since the hit by now, more than its 0.5 s recovery.
    w().stepSeconds(0.4f);
    EXPECT_FALSE(victim.Recovering);
    EXPECT_TRUE(stepUntilState(dummy(), "Locomotion", 1.0f));
    EXPECT_FALSE(v.getBool("DamageReceiving")) << "leaving the reaction clears it";
}

TEST_F(Health, ASecondHitDuringTheRecoveryChangesNothing) {
    CharacterHealth& victim = healthOf(dummy());
    HitData first = hit(10.0f, nullptr, 1.0f, "HitLeft");
    victim.Damage(first);
    EXPECT_TRUE(stepUntilState(dummy(), "HitLeft", 0.3f));
    int damaged = 0;
    // Added after the first hit, so the counter can only be raised by the second.
    victim.OnDamage.addListener([&] { ++damaged; });
    const std::size_t shakes = impulses();
    // It differs from the first hit in reaction and attacker, so any part of it that got through
    // would show: another state, a slowed attacker or 10 more points lost.
    HitData second = hit(10.0f, &animatorOf(attacker()), 1.0f, "hit");
    victim.Damage(second);
    w().step(3);
    EXPECT_FLOAT_EQ(victim.currentHealth, 290.0f);
    EXPECT_EQ(stateOf(dummy()), "HitLeft") << "not even the reaction";
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(impulses(), shakes);
    EXPECT_FLOAT_EQ(animatorOf(attacker()).speed, 1.0f) << "no hit pause";
}

TEST_F(Health, AHitWithoutAnAttackerNeitherTurnsNorPausesButRecoversAndShakes) {
    CharacterHealth& victim = healthOf(dummy());
    const Quat facing = dummy().transform().rotation();
    const std::size_t shakes = impulses();
    HitData d = hit(5.0f, nullptr, 0.3f);
    victim.Damage(d);
    EXPECT_TRUE(victim.Recovering);
    EXPECT_GT(impulses(), shakes);
    EXPECT_FLOAT_EQ(animatorOf(dummy()).speed, 1.0f);
    // Two unit quaternions with a dot product of 1 are the same rotation, so he has not turned at
    // all.
    EXPECT_NEAR(glm::dot(dummy().transform().rotation(), facing), 1.0f, 1e-5f);
    EXPECT_EQ(victim.EnemyAnim.get(), nullptr);
    w().stepSeconds(0.35f);
    EXPECT_FALSE(victim.Recovering);
}

TEST_F(Health, AHitLeavingHealthAtMinHealthKillsOnceAndTheBodyStopsThinkingFallsAndGoes) {
    LogCapture log;
    CharacterHealth& victim = healthOf(dummy());
    int dead = 0;
    victim.OnDead.addListener([&] { ++dead; });
    // Leaves health exactly at MinHealth, the edge of the rule: reaching the minimum is enough to
    // die, without falling below it.
    HitData d = hit(victim.currentHealth - victim.MinHealth, nullptr, 0.0f);
    victim.Damage(d);
    EXPECT_TRUE(victim.IsDead);
    EXPECT_EQ(dead, 1);
    EXPECT_TRUE(log.contains("Death"));
    EXPECT_FALSE(dummy().getComponent<CapsuleCollider>()->enabled()) << "the capsule is off";
    EXPECT_TRUE(dummy().getComponent<Rigidbody>()->isKinematic()) << "and the body held where it stands";
    EXPECT_TRUE(stepUntilState(dummy(), "Die", 0.3f));

    w().stepSeconds(0.6f); // recovered long ago (0 s): a later hit is still ignored
    HitData again = hit(10.0f);
    victim.Damage(again);
    EXPECT_EQ(dead, 1);
    EXPECT_FLOAT_EQ(victim.currentHealth, victim.MinHealth);

    auto* ragdoll = dummy().getComponent<game::CharacterRagdoll>();
    ASSERT_NE(ragdoll, nullptr);
    w().stepSeconds(ragdoll->LimpDelay);
    EXPECT_TRUE(ragdoll->IsLimp);
    EXPECT_FALSE(animatorOf(dummy()).enabled());
    Transform* head = dummy().transform().find("Body/Hips/Spine/Chest/Neck/Head");
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->gameObject().getComponent<Rigidbody>(), nullptr);
    w().stepSeconds(3.0f);
    EXPECT_LT(head->position().y, 0.5f) << "fallen to the ground";
    EXPECT_GT(head->position().y, -0.1f) << "and not through it";

    // The reference turns empty when the object is destroyed, so the removal can be checked
    // without touching a dead object.
    const Ref<GameObject> body(&dummy());
    // LimpDelay and 3 s were stepped above, so this remainder brings the sum to RemoveDelay + 0.1
    // s, on top of the time spent before them.
    w().stepSeconds(ragdoll->RemoveDelay - ragdoll->LimpDelay - 3.0f + 0.1f);
    EXPECT_FALSE(body) << "removed after its delay";
}

TEST_F(Health, ThePlayersDeathSwitchesInputOffAtOnceAndFailsTheActivityFiveSecondsLater) {
    CharacterHealth& hero = healthOf(player());
    auto& input = *player().getComponent<game::ControllerInputManager>();
    // Fetched while still hidden, so the same object can be watched before and after it appears.
    GameObject& failed = at("HUD/MissionFailedPanel");
    HitData d = hit(hero.currentHealth, &animatorOf(attacker()), 0.5f);
    hero.Damage(d);
    EXPECT_FALSE(input.CanControl) << "at once";
    EXPECT_FALSE(input.enabled());
    EXPECT_FALSE(player().getComponent<game::CombatMechanics>()->enabled()) << "nothing thinks on him";
    // 4.9 s and then 0.2 s more bracket the five seconds: nothing shows at 4.9 s and the panel is
    // up by 5.1 s.
    w().stepSeconds(4.9f);
    EXPECT_FALSE(failed.activeInHierarchy());
    w().stepSeconds(0.2f);
    EXPECT_TRUE(failed.activeInHierarchy());
    // Failing the activity also stops the game clock.
    EXPECT_FLOAT_EQ(engine().time().timeScale, 0.0f);
    EXPECT_TRUE(player().getComponent<game::CharacterRagdoll>()->IsLimp);
    EXPECT_TRUE(player().activeInHierarchy()) << "his body stays";
}

TEST_F(Health, AStealthKillRaisesOnDeadFiveSecondsLaterAndTouchesNothingElse) {
    CharacterHealth& victim = healthOf(dummy());
    int dead = 0;
    victim.OnDead.addListener([&] { ++dead; });
    // Only schedules the event: no damage is dealt, so health stays full, IsDead stays false and
    // no death animation starts.
    victim.DeadOnStealthKill();
    w().stepSeconds(4.9f);
    EXPECT_EQ(dead, 0);
    w().stepSeconds(0.2f);
    EXPECT_EQ(dead, 1);
    EXPECT_FALSE(victim.IsDead);
    EXPECT_FLOAT_EQ(victim.currentHealth, victim.MaxHealth);
    EXPECT_NE(stateOf(dummy()), "Die");
}

TEST_F(Health, AVictimSwitchedOffDuringItsHitPauseGivesBothFightersTheirSpeedBack) {
    CharacterHealth& victim = healthOf(dummy());
    Animator& a = animatorOf(attacker());
    // A recovery of 2 s cannot run out during the test, so only the switching off can end it.
    HitData d = hit(5.0f, &a, 2.0f);
    victim.Damage(d);
    EXPECT_FLOAT_EQ(a.speed, 0.1f);
    dummy().setActive(false);
    // Restored within setActive itself, with no frame stepped. The attacker stays active, so he
    // would go on at a tenth of his speed if the victim did not reset him.
    EXPECT_FLOAT_EQ(a.speed, 1.0f);
    EXPECT_FLOAT_EQ(animatorOf(dummy()).speed, 1.0f);
    dummy().setActive(true);
    // The routine that ends the recovery is gone, so a flag left set would make him ignore every
    // later hit.
    EXPECT_FALSE(victim.Recovering) << "its recovery went with its routines";
    HitData next = hit(5.0f);
    victim.Damage(next);
    // 300 - 5 - 5 = 290: the second hit was accepted.
    EXPECT_FLOAT_EQ(victim.currentHealth, 290.0f);
}

TEST_F(Health, ThePlayersHealthBarFollowsHisHealthAndSettlesBackToItsSize) {
    CharacterHealth& hero = healthOf(player());
    Slider& bar = *at("HUD/Controls/Health").getComponent<Slider>();
    EXPECT_FLOAT_EQ(bar.maxValue(), hero.MaxHealth);
    EXPECT_FLOAT_EQ(bar.value(), hero.MaxHealth);
    const Vec3 size = bar.transform().localScale();
    // Each hit comes 0.2 s after the last, while the bar is still enlarged or shrunk. A punch that
    // took that moment's scale as its resting size would leave the bar at a wrong size.
    for (int i = 0; i < 3; ++i) { // faster than the 0.5 s punch of the bar
        // With no recovery all three hits count, so the bar ends at 100 - 3 * 10 = 70.
        HitData d = hit(10.0f, nullptr, 0.0f);
        hero.Damage(d);
        w().stepSeconds(0.2f);
    }
    w().stepSeconds(1.2f);
    EXPECT_NEAR(bar.value(), 70.0f, 1e-3f);
    EXPECT_NEAR(glm::length(bar.transform().localScale() - size), 0.0f, 1e-4f);
}
