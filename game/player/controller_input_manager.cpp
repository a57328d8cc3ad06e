/*
 * Turns axes and buttons into a camera-relative move and a jump request for the character motor,
 * and passes the attack key to the melee component. update() samples input each frame into m_Move
 * and m_Jump, and fixedUpdate() hands both to the motor. start() has to resolve the references
 * first; without a camera the world axes serve instead.
 */
#include "game/player/controller_input_manager.h"

#include "engine/camera/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/reflect/reflect.h"
#include "game/framework/melee_input.h"
#include "game/player/character_controller.h"
#include "game/player/player_links.h"

namespace game {

using namespace engine;

void ControllerInputManager::start() {
    Init();
    // The lookup gives the object's IMeleeInput side, so a cross-cast is needed to hold it as a
    // Component; driveCombat() casts it back.
    Combat = dynamic_cast<Component*>(gameObject().getComponent<IMeleeInput>());
}

void ControllerInputManager::Init() {
    if (!m_Cam)
        if (Camera* cam = rigCamera())
            m_Cam = &cam->transform();
    m_Character = gameObject().getComponent<Qv::CharacterController>();
    if (!m_Character)
        Log::error("ControllerInputManager on '" + gameObject().path() +
                   "': no Qv.CharacterController on the object");
}

void ControllerInputManager::driveCombat(bool attackInput) {
    auto* melee = dynamic_cast<IMeleeInput*>(Combat.get());
    if (!melee)
        return;
    melee->setAttackInput(attackInput);
    melee->Attack();
}

void ControllerInputManager::update() {
    Qv::CharacterController* motor = m_Character.get();
    if (!CanControl) {
        if (motor)
            motor->Move(vec3::zero, false);
        return;
    }
    const float h = Input::getAxisRaw("Horizontal");
    const float v = Input::getAxisRaw("Vertical");
    if (!m_Jump)
        m_Jump = Input::getButtonDown("Jump");
    driveCombat(Input::getKeyDown(keys::E));

    if (const Transform* cam = m_Cam.get()) {
        const Vec3 f = cam->forward();
        const Vec3 flat{f.x, 0.0f, f.z};
        // A camera looking straight up or down has no horizontal forward, and normalizing a zero
        // vector would give NaN; forward input then adds nothing.
        m_CamForward = glm::length(flat) <= 1e-5f ? vec3::zero : glm::normalize(flat);
        m_Move = v * m_CamForward + h * cam->right();
    } else {
        m_Move = v * vec3::forward + h * vec3::right;
    }
    if (Input::getButtonDown("Run"))
        m_Run = !m_Run;
    // Run is a toggle, and walking halves the move: v = 1, h = 0 gives length 0.5, or 1 once Run
    // is on.
    if (!m_Run)
        m_Move *= 0.5f;
}

void ControllerInputManager::fixedUpdate() {
    Qv::CharacterController* motor = m_Character.get();
    if (!motor)
        return;
    if (!CanControl) {
        motor->Move(vec3::zero, false);
        return;
    }
    motor->Move(m_Move, m_Jump);
    // Cleared after the hand-over, so one press reaches a single physics step even if several run
    // before the next update(); m_Move is reused by them all.
    m_Jump = false;
}

KARVOSSA_REFLECT(ControllerInputManager) {
    reflect::Class<ControllerInputManager>("ControllerInputManager")
        .base<Behaviour>()
        .field("CanControl", &ControllerInputManager::CanControl)
        .field("m_Character", &ControllerInputManager::m_Character)
        .field("Combat", &ControllerInputManager::Combat)
        .field("m_Cam", &ControllerInputManager::m_Cam)
        .field("m_CamForward", &ControllerInputManager::m_CamForward)
        .field("m_Move", &ControllerInputManager::m_Move)
        .field("m_Jump", &ControllerInputManager::m_Jump)
        .field("m_Run", &ControllerInputManager::m_Run)
        .op("Init", &ControllerInputManager::Init);
}

} // namespace game
