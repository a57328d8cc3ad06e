// AnimationAdjustment: puts the player into a weapon's pose while the weapon object is on.
// Drawing: the animation integer "State" takes the weapon's pose value, the draw state plays
// at once and the motor strafes (IsStrafe); once the draw state has played out, the aim and
// second-hand solvers come on and the arm's bend modifier takes hold. Putting the weapon away
// undoes all of it. It also names the weapon's reload state (and the state a shot plays).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {
class AimIK;
class Animator;
class LimbIK;
class SecondHandOnGun;
} // namespace engine

namespace Qv {
class CharacterController;
}

namespace game {

class AnimationAdjustment : public engine::Behaviour {
public:
    int State = 0;
    bool IsStrafe = false;
    std::string EquipAnimName;
    std::string ReloadAnimName;
    // The state a shot plays on the weapon layer (a short kick); empty plays none.
    std::string ShootAnimName;
    engine::Ref<engine::Animator> Anim;
    engine::Ref<Qv::CharacterController> m_Character;
    engine::Ref<engine::SecondHandOnGun> SecondHand;
    engine::Ref<engine::AimIK> aimIk;
    engine::Ref<engine::LimbIK> Limb;

    // The creation step: the player's animator and motor, the solvers on the weapon object.
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // True while the draw routine is waiting for the draw state to play out.
    bool drawing() const { return drawing_; }

private:
    void findParts();
    engine::Routine draw();
    bool drawing_ = false;
};

} // namespace game
