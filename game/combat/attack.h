// Attack: the state callback of one attack state of a combo. While its state plays it keeps
// "AttackMode" and "IsAttacking" up, opens the character's hit box inside AttackRange (both
// bounds excluded) with this attack's HitData, plays the swing sound once per entry, pushes the
// body inside Range, and chains to NextAttack when the owner asks for another attack after
// NextAttackTime (strictly later; each entry chains at most once, and a request made earlier
// is not remembered). Times are the state's normalised time.
#pragma once

#include "engine/anim/state_machine_behaviour.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/physics/physics_types.h"
#include "engine/reflect/asset_ref.h"
#include "game/framework/min_max.h"

#include <memory>
#include <string>

namespace engine {
class Rigidbody;
}

namespace game {

class CombatMechanics;
struct HitData;

class Attack : public engine::StateMachineBehaviour {
public:
    Attack();

    MinMax AttackRange{0.0f, 1.0f};
    float NextAttackTime = 0.0f;
    std::string NextAttack; // empty: the last attack of the combo
    std::shared_ptr<HitData> hitData;
    MinMax Range{0.0f, 1.0f};
    engine::ForceMode m_ForceMode = engine::ForceMode::Force;
    engine::Vec3 Direction{0.0f};
    engine::AssetRef<engine::AudioClip> AttackAudio;
    bool IsAudioPlayed = false;
    bool isAttacking = false;
    bool FreezeRotation = false;
    bool canNextAttack = false;
    bool ToNext = false;
    bool AttackMode = false; // authored; nothing reads it
    engine::Ref<engine::Rigidbody> m_Rigidbody;
    engine::Ref<CombatMechanics> m_CombatMechanics;

    void onStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void onStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                       int layer) override;
    void onStateMove(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void onStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;

private:
    void setHitBox(bool open);
};

} // namespace game
