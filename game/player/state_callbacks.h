// Small state callbacks that sit on states of the authored animation graph: they drive bool
// parameters while a state plays, or push the character's body during a window of it. The four
// share this one file because each is a few lines and they are authored together on the
// graph's states, not on scene objects.
// Normalised time counts loops of the state: 0 at entry, 1 at the end of the first loop.
#pragma once

#include "engine/anim/state_machine_behaviour.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/physics/physics_types.h"
#include "game/framework/min_max.h"

#include <string>

namespace engine {
class Rigidbody;
}

namespace game {

// Clears a bool parameter when the state is left.
class m_AnimatorExitBool : public engine::StateMachineBehaviour {
public:
    std::string BoolString;

    void onStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
};

// Sets a bool parameter on entry, on every update and on exit.
class m_AnimatorSetBool : public engine::StateMachineBehaviour {
public:
    std::string BoolString = "StickToGround";
    bool BoolEnterValue = false;
    bool BoolUpdate = false;
    bool BoolExitValue = false;

    void onStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void onStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                       int layer) override;
    void onStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
};

// A bool parameter that is true while the state's normalised time is strictly inside Range.
class m_AnimatorBool_Range : public engine::StateMachineBehaviour {
public:
    std::string BoolName = "UseRootMotion";
    MinMax Range{0.0f, 1.0f};

    void onStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                       int layer) override;
    void onStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
};

// Pushes the animated object's body, in its own rotation, while the state's normalised time is
// strictly inside Range.
class m_Animator_Force : public engine::StateMachineBehaviour {
public:
    MinMax Range{0.0f, 1.0f};
    engine::ForceMode m_ForceMode = engine::ForceMode::Force;
    engine::Vec3 Direction{0.0f};

    void onStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
    void onStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                       int layer) override;

private:
    engine::Ref<engine::Rigidbody> body_;
};

} // namespace game
