// The hit box: one query per physics step while open, a delivery per overlapping volume, never to
// the owner's own receiver; the receivers bound what they take.
#include "tests/game/combat/fight_fixture.h"

#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_data.h"

using namespace engine;
using namespace combat_test;
using game::HitBox;

namespace {

constexpr int kEnemyLayer = 9;

// A receiver that only counts what reaches it.
class Counter : public Behaviour, public game::IDamageAble {
public:
    int calls = 0;
    void Damage(game::HitData&) override { ++calls; }
};

class HitBoxes : public FightFixture {
protected:
    HitBox& box() { return *player().getComponent<HitBox>(); }

    // A receiver whose volume hangs on a child object, at a world position.
    Counter& counterAt(Vec3 where) {
        GameObject& root = w().create("Target");
        root.transform().setPosition(where);
        Counter& c = root.addComponent<Counter>();
        GameObject& part = w().create("Part", &root);
        part.layer = kEnemyLayer;
        part.addComponent<SphereCollider>().setRadius(0.2f);
        return c;
    }

    void arm(float damage, float recover) {
        auto data = std::make_shared<game::HitData>();
        data->Damage = damage;
        data->RecoverTime = recover;
        box().hitData = data;
    }
};

} // namespace

TEST_F(HitBoxes, AnOpenBoxDeliversOnEveryPhysicsStepAndTheVictimsRecoveryTakesOne) {
    Counter& counter = counterAt({0.3f, 1.2f, 0.9f}); // in the box, beside the dummy's chest
    game::CharacterHealth& victim = healthOf(dummy());
    const float before = victim.currentHealth;
    arm(7.0f, 1.0f);
    box().startCheckingCollision();
    w().stepFixed(5);
    EXPECT_EQ(counter.calls, 5) << "five steps, five deliveries";
    EXPECT_FLOAT_EQ(victim.currentHealth, before - 7.0f) << "recovering, it took the first only";
    EXPECT_EQ(box()._state, HitBox::ColliderState::Colliding);

    box().stopCheckingCollision();
    w().stepFixed(5);
    EXPECT_EQ(counter.calls, 5) << "a closed box asks nothing";
}

TEST_F(HitBoxes, TheOwnersOwnReceiverInsideItsBoxIsNeverDamaged) {
    game::CharacterHealth& own = healthOf(player());
    box().BoxPosition = {0.0f, 1.0f, 0.0f}; // around the player himself
    box().mask |= 1 << player().layer;
    arm(50.0f, 0.0f);
    Counter& counter = counterAt({0.0f, 1.0f, 0.2f});
    box().startCheckingCollision();
    w().stepFixed(5);
    EXPECT_EQ(counter.calls, 5);
    EXPECT_FLOAT_EQ(own.currentHealth, own.MaxHealth);
    EXPECT_FALSE(own.IsDead);
}

TEST_F(HitBoxes, AnEmptyBoxStaysOpenAndTheSphereTestsAroundTheObjectItself) {
    box().BoxPosition = {0.0f, 1.0f, -3.0f}; // behind the player: nobody there
    arm(5.0f, 0.0f);
    box().startCheckingCollision();
    w().stepFixed(2);
    EXPECT_EQ(box()._state, HitBox::ColliderState::Open);

    Counter& counter = counterAt({1.0f, 0.2f, 0.0f});
    box().useSphere = true; // the box offset does not move the sphere
    box().Sphereradius = 0.5f;
    w().stepFixed(2);
    EXPECT_EQ(counter.calls, 0) << "0.5 m around the player's feet does not reach 1 m";
    box().SetRadius(0.4f);
    w().stepFixed(2);
    EXPECT_EQ(counter.calls, 2);
    box().ResetRadius();
    EXPECT_FLOAT_EQ(box().Sphereradius, box().DefaulRadius);
}
