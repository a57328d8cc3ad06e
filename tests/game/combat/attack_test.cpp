// The attack states and the melee bridge: starting the combo, chaining it, the hit box window,
// the recovery time an attack gives its hits, and turning to the opponent.
#include "tests/game/combat/fight_fixture.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/combat/attack.h"
#include "game/combat/hit_data.h"

using namespace engine;
using namespace combat_test;
using game::Attack;
using game::HitBox;

namespace {

// Checks the melee combo on two levels. Some tests press the key or call the player's mechanics
// and step the world, so the real animator plays the states. Others build an Attack by hand and
// pass it state infos made here, which sets the normalized time exactly instead of leaving it to
// frame timing. Even those use the real player: the attack reads the request from his mechanics
// and writes to his animator flags and hit box, so onStateEnter has to come before the updates.
AnimatorStateInfo stateAt(float normalizedTime, const char* name = "Attack1") {
    AnimatorStateInfo s;
    s.name = name;
    s.normalizedTime = normalizedTime;
    return s;
}

class Attacks : public FightFixture {
protected:
    game::CombatMechanics& combat() { return *player().getComponent<game::CombatMechanics>(); }
    HitBox& box() { return *player().getComponent<HitBox>(); }
};

} // namespace

TEST_F(Attacks, ThreePressesInRhythmPlayJabCrossKickAndEachLandsOnce) {
    LogCapture log;
    game::CharacterHealth& target = healthOf(dummy());
    const float before = target.currentHealth;
    std::vector<std::string> states;
    // Adds a state only when it differs from the last one, so the list holds the order of states
    // and not one entry per frame.
    auto note = [&] {
        const std::string s = stateOf(player());
        if (states.empty() || states.back() != s)
            states.push_back(s);
    };
    // A press, then one every half second or so: each lands after NextAttackTime of the attack
    // before it (hit pauses included) and before that attack ends.
    for (const int frames : {30, 35, 150}) {
        pressAttack();
        for (int i = 0; i < frames; ++i) {
            w().step();
            note();
        }
    }
    EXPECT_EQ(states,
              (std::vector<std::string>{"Locomotion", "Attack1", "Attack2", "Attack3", "Locomotion"}));
    EXPECT_FLOAT_EQ(target.currentHealth, before - 35.0f) << "10 + 10 + 15";
    EXPECT_EQ(log.count("Particleeee Calling"), 3u) << "a spark at each impact";
    EXPECT_FALSE(animatorOf(player()).getBool("AttackMode"));
    EXPECT_FALSE(animatorOf(player()).getBool("IsAttacking"));
    EXPECT_EQ(box()._state, HitBox::ColliderState::Closed);
}

TEST_F(Attacks, NoComboStartsWhileTheCharacterIsBusyEvenWithTheKeyDown) {
    // One flag is raised at a time, so each has to block the combo by itself.
    for (const char* flag : {"DamageReceiving", "AttackMode", "IsAttacking"}) {
        Animator& a = animatorOf(player());
        a.setBool(flag, true);
        combat().AttackInput = true;
        combat().Attack();
        w().step(10);
        EXPECT_EQ(stateOf(player()), "Locomotion") << flag;
        // Shows that the raised animator flag has reached the mechanics' own fields, so the
        // refusal comes from being busy and not from a lost request.
        EXPECT_TRUE(combat().AttackMode || combat().isAttacking || combat().DamageReceiving) << flag;
        // Lowered before the next pass; a flag left up would block that one too and hide whether
        // its own flag works.
        a.setBool(flag, false);
    }
    combat().AttackInput = false;
    combat().Attack();
    w().step(10);
    EXPECT_EQ(stateOf(player()), "Locomotion") << "no request, no attack";
    // With the flags down the same call does start the combo, which proves that the refusals above
    // were due to the flags.
    combat().AttackInput = true;
    combat().Attack();
    EXPECT_TRUE(stepUntilState(player(), "Attack1", 0.5f));
}

TEST_F(Attacks, ChainingNeedsARequestStrictlyAfterNextAttackTimeAndHappensOncePerEntry) {
    Animator& a = animatorOf(player());
    Attack attack;
    // The limit is compared strictly: a request at 0.3 is too early, one at exactly 0.5 does not
    // count either, and one at 0.51 chains.
    attack.NextAttackTime = 0.5f;
    attack.NextAttack = "Attack2";
    attack.onStateEnter(a, stateAt(0.0f), 0);

    combat().AttackInput = true;
    attack.onStateUpdate(a, stateAt(0.3f), 0);
    EXPECT_FALSE(attack.canNextAttack) << "too early";
    // The request is dropped before the later update, so chaining at 0.7 could only come from a
    // remembered early press.
    combat().AttackInput = false;
    attack.onStateUpdate(a, stateAt(0.7f), 0);
    EXPECT_FALSE(attack.canNextAttack) << "the early request is not remembered";
    combat().AttackInput = true;
    attack.onStateUpdate(a, stateAt(0.5f), 0);
    EXPECT_FALSE(attack.canNextAttack) << "exactly at NextAttackTime does not chain";
    EXPECT_FALSE(attack.ToNext);
    w().step(3);
    EXPECT_EQ(a.nextStateInfo(0).name, "") << "nothing chained";

    combat().AttackInput = true; // the frames stepped took the key's request away
    attack.onStateUpdate(a, stateAt(0.51f), 0);
    EXPECT_TRUE(attack.canNextAttack);
    EXPECT_TRUE(attack.ToNext);
    w().step();
    // After one step the change may still be blending or may already be done, so Attack2 is
    // accepted as the next state or the current one.
    EXPECT_TRUE(a.nextStateInfo(0).name == "Attack2" || stateOf(player()) == "Attack2");

    // The last attack of a combo only takes its decision.
    Attack last;
    // No NextAttack is set on this one, so the flags rise without a state to go to.
    last.onStateEnter(a, stateAt(0.0f, "Attack3"), 0);
    combat().AttackInput = true;
    last.onStateUpdate(a, stateAt(0.9f, "Attack3"), 0);
    EXPECT_TRUE(last.ToNext);
    EXPECT_TRUE(last.canNextAttack);
}

TEST_F(Attacks, TheBoxIsOpenOnlyStrictlyInsideTheAttackWindow) {
    Animator& a = animatorOf(player());
    Attack attack;
    attack.AttackRange = {0.3f, 0.55f};
    attack.onStateEnter(a, stateAt(0.0f), 0);
    struct Case {
        float t;
        bool open, freeze;
    };
    // The box is closed at both ends of the window, 0.3 and 0.55, and open just inside them.
    // FreezeRotation covers more: it is already on at 0.3 and still on at 0.55, but off at 0.1 and
    // 0.85. AttackMode stays on throughout.
    for (const Case k : {Case{0.0f, false, false}, Case{0.1f, false, false}, Case{0.3f, false, true},
                         Case{0.301f, true, true}, Case{0.45f, true, true}, Case{0.549f, true, true},
                         Case{0.55f, false, true}, Case{0.85f, false, false}}) {
        attack.onStateUpdate(a, stateAt(k.t), 0);
        EXPECT_EQ(box()._state != HitBox::ColliderState::Closed, k.open) << k.t;
        EXPECT_EQ(a.getBool("IsAttacking"), k.open) << k.t;
        EXPECT_EQ(a.getBool("FreezeRotation"), k.freeze) << k.t;
        EXPECT_TRUE(a.getBool("AttackMode")) << k.t;
    }
    // The last case left the box closed, so it is opened again; otherwise the exit below would
    // have nothing to close.
    attack.onStateUpdate(a, stateAt(0.5f), 0);
    // Leaving in the middle of the window, as an interrupted attack does, must not leave the box
    // open or the flags up.
    attack.onStateExit(a, stateAt(0.5f), 0);
    EXPECT_EQ(box()._state, HitBox::ColliderState::Closed);
    EXPECT_FALSE(a.getBool("AttackMode"));
    EXPECT_FALSE(a.getBool("IsAttacking"));
}

TEST_F(Attacks, EnteringAnAttackGivesItsSharedRecordTheAttackerAndTheRecoveryTime) {
    Animator& a = animatorOf(player());
    struct Case {
        game::MinMax window;
        bool override;
        float overrideTime;
        float recover;
    };
    // The recovery is the length of the window plus 0.1: 1.0 - 0.0 + 0.1 = 1.1 and 0.7 - 0.3 + 0.1
    // = 0.5. With the override the window no longer matters and 0.25 + 0.1 = 0.35.
    for (const Case k : {Case{{0.0f, 1.0f}, false, 0.0f, 1.1f}, Case{{0.3f, 0.7f}, false, 0.0f, 0.5f},
                         Case{{0.3f, 0.7f}, true, 0.25f, 0.35f}}) {
        Attack attack;
        // The window and the override must be set before onStateEnter, because the recovery time
        // is worked out there.
        attack.AttackRange = k.window;
        attack.hitData->overrideRecoverTime = k.override;
        attack.hitData->RecoveTimeOverride = k.overrideTime;
        attack.onStateEnter(a, stateAt(0.0f), 0);
        EXPECT_NEAR(attack.hitData->RecoverTime, k.recover, 1e-5f);
        EXPECT_EQ(attack.hitData->Enemy.get(), &a);
        EXPECT_EQ(box().hitData, attack.hitData) << "the very record, not a copy";
    }
}

TEST_F(Attacks, TheFighterTurnsToTheNearestOpponentAboutTheVerticalAxisAndNeverToItself) {
    // Starts well away from the dummy on +z, so the forward vector checked below can only come
    // from a real turn.
    player().transform().setRotation(euler(0, 120, 0));
    attacker().transform().setPosition({3, 0, 0}); // farther than the dummy
    combat().layerMask |= 1 << player().layer;     // its own layer too: it must not face itself
    w().step();
    combat().PlayerRotationTowardsEnemy();
    const Vec3 f = player().transform().forward();
    // No vertical part: the fighter turns about the upright axis and does not tilt towards the
    // target.
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    EXPECT_NEAR(f.x, 0.0f, 1e-3f) << "faces the dummy straight ahead";
    EXPECT_NEAR(f.z, 1.0f, 1e-3f);

    combat().ShpereRadius = 0.5f; // nobody within reach: no turn
    // Facing +x, a quarter turn from the dummy, so an unwanted turn would bring forward.x down to
    // about 0.
    player().transform().setRotation(euler(0, 90, 0));
    combat().PlayerRotationTowardsEnemy();
    EXPECT_NEAR(player().transform().forward().x, 1.0f, 1e-3f);
}
