// The framework AI fighter: waiting for the player, walking to its target with the motor, attack
// requests once per WaitTime at the destination, a cleared target, the agent kept on the
// character, and the health events that give it a new target.
#include "tests/game/combat/fight_fixture.h"

#include "engine/core/transform.h"
#include "engine/loaders/loaders.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/physics/collider.h"
#include "engine/scene/instantiate.h"
#include "game/combat/ai_controller.h"
#include "game/combat/character_health.h"
#include "game/combat/combat_mechanics.h"

using namespace engine;
using namespace combat_test;
using game::AIController;

namespace {

// Drives the framework fighter through stepped worlds and checks what it does with its target, its
// motor and its agent. Each fixture test spawns one fighter and steps the world before touching
// it, then calls StartFight, SetTarget or a health event and reads the result, after more steps
// where movement or timing is involved. The test outside the fixture builds a bare world of its
// own, with ground to stand on but no player and no game manager.
class AIFighter : public FightFixture {
protected:
    AIController& fighter(Vec3 at, float yaw) {
        GameObject& g = spawn("combat/ai_fighter", at, yaw);
        auto* ai = g.getComponent<AIController>();
        EXPECT_NE(ai, nullptr);
        return *ai;
    }
    // Measured in all three axes between the two transform origins, so a difference in height
    // counts as distance too.
    float distanceToPlayer(const AIController& ai) {
        return glm::length(ai.transform().position() - player().transform().position());
    }
};

} // namespace

TEST(AIFighterAlone, BeforeTheGameManagerExistsItStandsStillAndDoesNotFight) {
    registerEngineAssetLoaders();
    engine::testing::TestWorld world;
    GameObject& ground = world.create("Ground");
    ground.layer = 10;
    // The box is 1 high and centred at -0.5, so its top lies at height 0, where the fighter is
    // placed.
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().setSize({40, 1, 40});
    ground.addComponent<NavMeshSource>().size = {40, 1, 40};
    GameObject* g = instantiate(TemplateRef{"combat/ai_fighter", {}}, Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_NE(g, nullptr);
    auto& ai = *g->getComponent<AIController>();
    ai.StartFight(true);
    bool requested = false;
    for (int i = 0; i < 120; ++i) {
        world.step();
        // Gathered over all 120 steps, because a request that lasts a single frame would be missed
        // by one look at the end.
        requested = requested || ai.Combat->AttackInput || ai.CanAttack;
    }
    EXPECT_FALSE(ai.Init);
    EXPECT_FALSE(requested);
    EXPECT_EQ(ai.target.get(), nullptr);
    // Only x and z are compared, so settling onto the ground does not count as moving.
    EXPECT_LT(glm::length(Vec2(g->transform().position().x, g->transform().position().z)), 0.05f);
}

TEST_F(AIFighter, ItWaitsForStartFightThenWalksToThePlayerWithTheMotor) {
    AIController& ai = fighter({-8, 0, 0}, 90);
    w().stepSeconds(1.0f);
    EXPECT_TRUE(ai.Init);
    EXPECT_EQ(ai.target.get(), &player().transform());
    EXPECT_TRUE(ai.TargetisPlayer());
    EXPECT_NEAR(distanceToPlayer(ai), 8.0f, 0.1f) << "CanMove is off until StartFight";
    ai.StartFight(true);
    w().stepSeconds(6.0f);
    // The 0.8 on top of StoppingDistance leaves room for the motor to come to rest a little short
    // of the exact stopping point.
    EXPECT_LT(distanceToPlayer(ai), ai.StoppingDistance + 0.8f);
    EXPECT_FALSE(ai.StopAgent());
    // After its walk the fighter faces roughly +x, so an angle counted from its own facing would
    // give about -z. Getting +x shows that 90 degrees is counted from the world's z axis here.
    const Vec3 d = ai.DirFromAngel(90.0f, true);
    EXPECT_NEAR(d.x, 1.0f, 1e-5f);
    EXPECT_NEAR(d.z, 0.0f, 1e-5f);
}

TEST_F(AIFighter, AtItsDestinationItAsksForAnAttackAtMostOncePerWaitTime) {
    // Only 1 m from the player, so nearly the whole run is spent at the destination and the
    // requests are spaced by the timer, not by walking.
    AIController& ai = fighter({-1.0f, 0, 0}, 90);
    w().stepSeconds(0.2f);
    ASSERT_TRUE(ai.Init);
    ai.StartFight(true);
    std::vector<float> requests;
    float started = Time::time();
    for (int i = 0; i < 180; ++i) {
        w().step();
        if (ai.CanAttack)
            requests.push_back(Time::time());
    }
    // Stops the test on an empty list, since the next line reads the first entry.
    ASSERT_FALSE(requests.empty());
    // The first request has to wait as well: arriving or starting the fight does not grant an
    // immediate attack.
    EXPECT_GT(requests[0] - started, ai.WaitTime);
    // The gap check also catches a CanAttack that stays up for two frames, because that would
    // record two times just one step apart.
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_GT(requests[i] - requests[i - 1], ai.WaitTime) << "request " << i;
    // A cap that does not depend on WaitTime: with a very short WaitTime in the template the gaps
    // above would still hold, but this count would not.
    EXPECT_LE(requests.size(), 6u);
}

TEST_F(AIFighter, ClearingTheTargetStopsItInPlace) {
    AIController& ai = fighter({-10, 0, 0}, 90);
    w().stepSeconds(0.2f);
    ai.StartFight(true);
    w().stepSeconds(1.5f);
    // Cleared after 1.5 s, while the fighter is still on its 10 m way to the player, so there is a
    // walk to stop.
    ai.SetTarget(nullptr);
    w().stepSeconds(0.6f); // the last steps of its walk die away
    // The reference position is taken once the walk has died away, so the 0.1 limit measures drift
    // and not braking.
    const Vec3 at = ai.transform().position();
    w().stepSeconds(1.5f);
    EXPECT_LT(glm::length(ai.transform().position() - at), 0.1f);
    EXPECT_FALSE(ai.Combat->AttackInput);
}

TEST_F(AIFighter, AnAgentFallenBehindIsPutBackOnTheCharacter) {
    AIController& ai = fighter({-6, 0, 0}, 90);
    w().stepSeconds(0.2f);
    NavMeshAgent& agent = *ai.agent();
    ASSERT_NE(&agent.gameObject(), &ai.gameObject()) << "the agent sits on a child";
    EXPECT_FALSE(agent.updateRotation);
    // Moves only the agent 3 m off; the character stays where it is because the agent lives on
    // another object.
    agent.warp(ai.transform().position() + Vec3(3, 0, 0));
    w().stepFixed(1);
    EXPECT_LT(glm::length(agent.transform().position() - ai.transform().position()), 0.15f);
    // The agent's own simulated position is checked besides its transform: moving back only the
    // transform would leave nextPosition about 3 m away.
    EXPECT_LT(glm::length(agent.nextPosition() - ai.transform().position()), 0.3f);
}

TEST_F(AIFighter, HealthEventsGiveItANewTarget) {
    AIController& ai = fighter({-6, 0, 0}, 90);
    w().stepSeconds(0.2f);
    auto& health = *ai.gameObject().getComponent<game::CharacterHealth>();
    EXPECT_EQ(health.AiController.get(), &ai);
    health.RunAway(&dummy().transform());
    EXPECT_EQ(ai.target.get(), &dummy().transform());
    EXPECT_FALSE(ai.TargetisPlayer());
    // GetHit takes no attacker, yet it replaces the dummy given by RunAway with the player.
    health.GetHit();
    EXPECT_EQ(ai.target.get(), &player().transform());
    // The target is the player again by now, so it is set to the dummy first; otherwise
    // SetTargetPlayer would have nothing to change.
    ai.SetTarget(&dummy().transform());
    ai.SetTargetPlayer();
    EXPECT_TRUE(ai.TargetisPlayer());
}
