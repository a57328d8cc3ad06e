/*
 * Turns look input into pivot rotation and lets other code reach the camera brain through one
 * instance. Init, run from the game manager's init list or from start, finds the camera and the
 * player's controller and detaches the pivot. While the component is enabled, TickUpdate sits in
 * the game manager's fixed tick list and moves and turns that pivot.
 */
#include "game/cameras/camera_manager.h"

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/camera/impulse_source.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/reflect/reflect.h"
#include "game/framework/game_manager.h"
#include "game/framework/instance.h"
#include "game/framework/qv_methods.h"
#include "game/player/controller_input_manager.h"

namespace game {

using namespace engine;

Ref<CameraManager> CameraManager::s_instance;

CameraManager* CameraManager::Instance() {
    return registeredOrFound(s_instance);
}

void CameraManager::awake() {
    // A rig already in the slot stays there; a later one still registers as a camera rig.
    if (!s_instance)
        s_instance = this;
    ICameraRig::registerRig(*this);
    if (InitFromGameManager)
        if (GameManager* gm = GameManager::Instance())
            gm->m_InitAllBehavior = gm->m_InitAllBehavior + CallbackList::entry(this, &CameraManager::Init);
}

void CameraManager::start() {
    if (!InitFromGameManager)
        Init();
}

void CameraManager::onDestroy() {
    // Only the rig in the slot empties it, so destroying a duplicate leaves the other one
    // reachable.
    if (s_instance.get() == this)
        s_instance = nullptr;
    ICameraRig::unregisterRig(*this);
}

Camera* CameraManager::rigCamera() const {
    if (Camera* c = camera.get())
        return c;
    // Covers calls made before Init has filled camera.
    if (engine::CameraBrain* brain = CameraBrain.get())
        return brain->gameObject().getComponent<Camera>();
    return nullptr;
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
    // The entry names the same object and method as the one added in AddUpdate, so the two must
    // change together.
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
        // Read while the pivot still has its parent: once detached, its local position is no
        // longer relative to that parent. Init therefore counts on finding the pivot still
        // attached.
        FollowTargetOffset = pivot->localPosition();
        pivot->setParent(nullptr, true);
    }
}

// Angles above 180 stand for upward tilt: 300 (-60) becomes 340 (-20), 350 (-10) stays, and 90
// becomes 40.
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
    // Without control the tick ends here, so the pivot neither turns nor follows the player.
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
    // The offset is added along world axes, so a turning player does not swing the pivot around.
    pivot->setPosition(player->position() + FollowTargetOffset);
    // These are degrees for this tick, not running totals. With speed 1.5 and sensitivity 1, an x
    // of 2 turns the heading by 3 degrees, and a y of 2 tilts by -3, which is up.
    m_LookAngle = x * m_TurnSpeed * Senstivity;
    m_TiltAngle = -(y * m_TurnSpeed * Senstivity);
    m_PivotTargetRot = euler(m_TiltAngle, m_LookAngle, 0.0f);
    // Multiplying on the right turns the pivot about its own axes. On a tilted pivot that brings
    // in some roll, which the clamp below sets back to 0.
    const Quat target = pivot->rotation() * m_PivotTargetRot;
    // Smoothing takes only a share of this tick's turn: a value of 10 with a 0.02 s step gives 0.2
    // of it. At 0 the whole turn is applied at once.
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
    // This is the brain's default, so it stays in force until another call replaces it.
    if (engine::CameraBrain* brain = CameraBrain.get())
        brain->defaultBlend = Blend;
}

void CameraManager::CameraResetBack() {
    // The fallback lets this work before Init has stored the manager.
    GameManager* gm = gameManager ? gameManager.get() : GameManager::Instance();
    Transform* player = gm ? gm->playerTransform() : nullptr;
    if (player && FollowTarget)
        Qv::QvMethods::LookAt(player->position() + player->forward(), FollowTarget.get());
}

void CameraManager::CameraRotateTo(float) {}

void CameraManager::CameraReset() {}

// Shake is overloaded, so each registration needs a cast to pick its version.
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
}

} // namespace game
