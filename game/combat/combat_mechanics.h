// CombatMechanics: the melee bridge of a fighting character. Its driver (the player's input
// bridge, an AI) sets AttackInput and calls Attack() every frame; Attack() starts the combo at
// "Attack1" when the character is free (not attacking, not reacting to a hit), turned to the
// nearest opponent. The attack states (Attack) chain the combo and open the hit box.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "game/framework/melee_input.h"

#include <memory>

namespace engine {
class Animator;
class ParticleEffect;
} // namespace engine

namespace game {

class HitBox;
struct HitData;

class CombatMechanics : public engine::Behaviour, public IMeleeInput {
public:
    engine::Ref<HitBox> m_HitBox;
    bool AttackInput = false;
    // Copies of the animator's "AttackMode", "IsAttacking" and "DamageReceiving", refreshed
    // at every Attack().
    bool AttackMode = false;
    bool isAttacking = false;
    bool DamageReceiving = false;
    float ShpereRadius = 5.0f; // how far the opponent to face is looked for
    int layerMask = 0;         // the layers of possible opponents
    engine::Ref<engine::Animator> m_Animator;
    engine::Vec3 Origin{0.0f};
    engine::Ref<engine::ParticleEffect> p; // authored; no operation uses it

    void awake() override;

    void Attack() override;
    void PlayerRotationTowardsEnemy();
    void InitHitBox(std::shared_ptr<HitData> Data);

    void setAttackInput(bool value) override { AttackInput = value; }
};

} // namespace game
