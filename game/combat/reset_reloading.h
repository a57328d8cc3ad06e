// ResetReloading: a state callback on the weapons' reload states. Leaving the state ends the
// reload of the character's current weapon even when the clip's event never came (the state
// cut short): the magazine is then not refilled, and the second hand goes back onto the gun.
#pragma once

#include "engine/anim/state_machine_behaviour.h"

namespace game {

class ResetReloading : public engine::StateMachineBehaviour {
public:
    void onStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
};

} // namespace game
