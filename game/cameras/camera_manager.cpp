#include "game/cameras/camera_manager.h"

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/camera/impulse_source.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/reflect/reflect.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"
#include "game/player/character_controller.h"
#include "game/player/controller_input_manager.h"
#include "game/player/qv_methods.h"

namespace game {

using namespace engine;

Ref<CameraManager> CameraManager::s_instance;

CameraManager* CameraManager::Instance() {
    return registeredOrFound(s_instance);
}

void CameraManager::awake() {
    if (!s_instance)
        s_instance = this;
    if (InitFromGameManager)
        if (GameManager* gm = GameManager::Instance())
            gm->m_InitAllBehavior = gm->m_InitAllBehavior + CallbackList::entry(this, &CameraManager::Init);
}

void CameraManager::start() {
    if (!InitFromGameManager)
        Init();
}

void CameraManager::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void CameraManager::onEnable() {
    AddUpdate();
}
void CameraManager::onDisable() {
    RemoveUpdate();
}

// The rig is the one component ticked from the physics list.
void CameraManager::AddUpdate() {
    if (GameManager* gm = GameManager::Instance())
        gm->m_FixedTickUpdate = gm->m_FixedTickUpdate + CallbackList::entry(this, &CameraManager::TickUpdate);
}

void CameraManager::RemoveUpdate() {
    if (GameManager* gm = GameManager::Instance())
        gm->m_FixedTickUpdate = gm->m_FixedTickUpdate - CallbackList::entry(this, &CameraManager::TickUpdate);
}

void CameraManager::Init() {
    gameManager = GameManager::Instance();
    if (engine::CameraBrain* brain = CameraBrain.get())
        camera = brain->gameObject().getComponent<Camera>();
    if (GameManager* gm = gameManager.get())
        if (Animator* player = gm->Player.get())
            Controller = player->gameObject().getComponent<ControllerInputManager>();
    if (Transform* pivot = FollowTarget.get()) {
        m_PivotTargetRot = pivot->localRotation();
        FollowTargetOffset = pivot->localPosition();
        pivot->setParent(nullptr, true);
    }
}

Vec3 CameraManager::clampPivotAngles(Vec3 e) {
    if (e.x > 180.0f && e.x < 340.0f)
        e.x = 340.0f;
    if (e.x > 40.0f && e.x < 180.0f)
        e.x = 40.0f;
    e.z = 0.0f;
    return e;
}

void CameraManager::TickUpdate() {
    ControllerInputManager* c = Controller.get();
    if (!c || !c->CanControl) {
        x = 0.0f;
        y = 0.0f;
        return;
    }
    x = Input::getAxis("Mouse X");
    y = Input::getAxis("Mouse Y");
    Transform* pivot = FollowTarget.get();
    GameManager* gm = gameManager.get();
    Transform* player = gm ? gm->playerTransform() : nullptr;
    if (!pivot || !player)
        return;
    pivot->setPosition(player->position() + FollowTargetOffset);
    m_LookAngle = x * m_TurnSpeed * Senstivity;
    m_TiltAngle = -(y * m_TurnSpeed * Senstivity);
    m_PivotTargetRot = euler(m_TiltAngle, m_LookAngle, 0.0f);
    const Quat target = pivot->rotation() * m_PivotTargetRot;
    if (m_TurnSmoothing > 0.0f)
        pivot->setRotation(slerp(pivot->rotation(), target, m_TurnSmoothing * Time::deltaTime()));
    else
        pivot->setRotation(target);
    pivot->setLocalEulerAngles(clampPivotAngles(pivot->localEulerAngles()));
}

void CameraManager::Shake(float force) {
    if (ImpulseSource* s = DefaultCameraShaker.get())
        s->generateImpulseWithForce(force);
}

void CameraManager::Shake(ImpulseSource* CameraShaker) {
    if (CameraShaker)
        CameraShaker->generateImpulse();
}

void CameraManager::ChangeCameraUpdateMode(CameraUpdateMethod m) {
    if (engine::CameraBrain* brain = CameraBrain.get())
        brain->updateMethod = m;
}

void CameraManager::BlendModeChange(const CameraBlendDefinition& Blend) {
    if (engine::CameraBrain* brain = CameraBrain.get())
        brain->defaultBlend = Blend;
}

void CameraManager::CameraResetBack() {
    GameManager* gm = gameManager ? gameManager.get() : GameManager::Instance();
    Transform* player = gm ? gm->playerTransform() : nullptr;
    if (player && FollowTarget)
        Qv::QvMethods::LookAt(player->position() + player->forward(), FollowTarget.get());
}

void CameraManager::CameraRotateTo(float) {}
void CameraManager::CameraReset() {}

void CameraTargetSetPlayer::onEnable() {
    startRoutine(waitForPlayer());
}

Routine CameraTargetSetPlayer::waitForPlayer() {
    while (!GameManager::Instance())
        co_await nextFrame();
    GameManager* gm = GameManager::Instance();
    Animator* player = gm->Player.get();
    VirtualCamera* vcam = gameObject().getComponent<VirtualCamera>();
    if (!player || !vcam)
        co_return;
    // The follow and look-at target is the player's model, the motor's animated character.
    Transform* model = &player->transform();
    if (auto* motor = player->gameObject().getComponent<Qv::CharacterController>())
        if (Animator* character = motor->m_Character.get())
            model = &character->transform();
    if (SetFollow)
        vcam->follow = model;
    if (SetLookAt)
        vcam->lookAt = model;
}

void CameraUpdateChanger::ChangeCameraUpdateMode() {
    if (CameraManager* c = CameraManager::Instance())
        c->ChangeCameraUpdateMode(m_UpdateMethod);
}

void MainCameraBlendController::setCamera() {
    CameraManager* c = CameraManager::Instance();
    if (!c)
        return;
    if (engine::CameraBrain* brain = c->CameraBrain.get()) {
        brain->setEnabled(false);
        brain->defaultBlend = Blend;
        brain->setEnabled(true);
    }
    c->CameraResetBack();
}

KARVOSSA_REFLECT(CameraManager) {
    reflect::Class<CameraManager>("CameraManager")
        .base<Behaviour>()
        .field("InitFromGameManager", &CameraManager::InitFromGameManager)
        .field("CameraBrain", &CameraManager::CameraBrain)
        .field("FollowTarget", &CameraManager::FollowTarget)
        .field("FollowTargetOffset", &CameraManager::FollowTargetOffset)
        .field("DefaultCameraShaker", &CameraManager::DefaultCameraShaker)
        .field("m_TurnSpeed", &CameraManager::m_TurnSpeed)
        .field("m_TurnSmoothing", &CameraManager::m_TurnSmoothing)
        .field("m_LookAngle", &CameraManager::m_LookAngle)
        .field("m_TiltAngle", &CameraManager::m_TiltAngle)
        .field("m_PivotTargetRot", &CameraManager::m_PivotTargetRot)
        .field("Senstivity", &CameraManager::Senstivity)
        .field("camera", &CameraManager::camera)
        .field("gameManager", &CameraManager::gameManager)
        .field("Controller", &CameraManager::Controller)
        .field("x", &CameraManager::x)
        .field("y", &CameraManager::y)
        .op("Init", &CameraManager::Init)
        .op("Shake", static_cast<void (CameraManager::*)(float)>(&CameraManager::Shake))
        .op("Shake", static_cast<void (CameraManager::*)(ImpulseSource*)>(&CameraManager::Shake))
        .op("ChangeCameraUpdateMode", &CameraManager::ChangeCameraUpdateMode)
        .op("CameraResetBack", &CameraManager::CameraResetBack)
        .op("CameraRotateTo", &CameraManager::CameraRotateTo)
        .op("CameraReset", &CameraManager::CameraReset);
    reflect::Class<CameraTargetSetPlayer>("CameraTargetSetPlayer")
        .base<Behaviour>()
        .field("SetFollow", &CameraTargetSetPlayer::SetFollow)
        .field("SetLookAt", &CameraTargetSetPlayer::SetLookAt);
    reflect::Class<CameraUpdateChanger>("CameraUpdateChanger")
        .base<Behaviour>()
        .field("m_UpdateMethod", &CameraUpdateChanger::m_UpdateMethod)
        .op("ChangeCameraUpdateMode", &CameraUpdateChanger::ChangeCameraUpdateMode);
    reflect::Class<MainCameraBlendController>("MainCameraBlendController")
        .base<Behaviour>()
        .field("Blend", &MainCameraBlendController::Blend)
        .op("setCamera", &MainCameraBlendController::setCamera);
}

} // namespace game
