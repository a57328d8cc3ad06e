// The player's input bridge: reads the input axes and buttons every frame, makes the move
// relative to the camera, and drives the character motor every physics step. CanControl
// gates all of it. The jump request is latched so that a press in a frame without a physics
// step is not lost.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "game/framework/player_control.h"

namespace engine {
class Transform;
}

namespace Qv {
class CharacterController;
}

namespace game {

class ControllerInputManager : public engine::Behaviour, public IPlayerControl {
public:
    // Input drives the character; switched by the game manager, the HUD's focus and death.
    bool CanControl = true;
    engine::Ref<Qv::CharacterController> m_Character;
    // The melee bridge (a CombatMechanics on the same object), reached through the framework's
    // IMeleeInput, so the player does not depend on the combat folder above it.
    engine::Ref<engine::Component> Combat;
    engine::Ref<engine::Transform> m_Cam;
    engine::Vec3 m_CamForward{0.0f};
    engine::Vec3 m_Move{0.0f};
    bool m_Jump = false;
    bool m_Run = false;

    void start() override;
    void update() override;
    void fixedUpdate() override;

    void Init();

    // The framework's control switch (the game manager and the HUD call it).
    void setCanControl(bool value) override { CanControl = value; }

private:
    void driveCombat(bool attackInput);
};

} // namespace game
