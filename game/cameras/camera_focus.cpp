/*
 * Runs a timed camera shot as two routines that share one virtual camera. Focus starts the first,
 * which raises the camera, sets HUD and control, holds the shot, then puts the end blend in place.
 * After that the same routine lowers the camera and hands control back or, with EndManually, stops
 * there and leaves both to the routine FocusEnd starts.
 */
#include "game/cameras/camera_focus.h"

#include "engine/anim/animator.h"
#include "engine/camera/virtual_camera.h"
#include "engine/reflect/reflect.h"
#include "game/cameras/camera_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"

namespace game {

using namespace engine;

// Without a rig this does nothing, and the shot runs with the blend already in place.
static void setBrainBlend(const CameraBlendDefinition& blend) {
    if (CameraManager* c = CameraManager::Instance())
        c->BlendModeChange(blend);
}

void CameraFocus::start() {
    if (VirtualCamera* v = VirtualCameraFocus.get())
        v->gameObject().setActive(false);
}

void CameraFocus::Focus() { startRoutine(FocusNumerator()); }

void CameraFocus::FocusEnd() { startRoutine(EndManulayNumerator()); }

void CameraFocus::lowerCamera() {
    if (VirtualCamera* v = VirtualCameraFocus.get()) {
        v->gameObject().setActive(false);
        v->priority = 0;
    }
}

// OnControls decides the state left behind: true gives Focus(false) and SetControlls(true), false
// gives the reverse. The end event fires before either change.
void CameraFocus::handBack() {
    On_VirtualCameraFocus_End.invoke();
    if (UIManager* ui = UIManager::Instance())
        ui->Focus(!OnControls);
    if (GameManager* gm = GameManager::Instance())
        gm->SetControlls(OnControls);
}

Routine CameraFocus::FocusNumerator() {
    co_await waitSeconds(StartDelay);
    setBrainBlend(BlendModeStart);
    if (VirtualCamera* v = VirtualCameraFocus.get()) {
        v->gameObject().setActive(true);
        v->priority = Priority;
        // With no game manager, player is null, and a set flag then clears that target.
        GameManager* gm = GameManager::Instance();
        Transform* player = gm ? gm->playerTransform() : nullptr;
        if (FollowPlayer)
            v->follow = player;
        if (LookAtPlayer)
            v->lookAt = player;
    }
    if (UIManager* ui = UIManager::Instance())
        ui->Focus(OffControls);
    if (GameManager* gm = GameManager::Instance())
        gm->SetControlls(!OffControls);
    co_await waitSeconds(StartEventDelay);
    On_VirtualCameraFocus_Start.invoke();
    // With the default times, the end blend is set after about 5 s and the camera drops at about
    // 5.1 s.
    co_await waitSeconds(FocusTimer);
    setBrainBlend(BlendModeEnd);
    co_await waitSeconds(0.1f);
    if (EndManually)
        co_return;
    lowerCamera();
    co_await waitSeconds(EndEventDelay);
    handBack();
}

// Only this end applies DisableAtEnd, as its last step; the timed end leaves the object's active
// state alone.
Routine CameraFocus::EndManulayNumerator() {
    lowerCamera();
    co_await waitSeconds(EndEventDelay);
    handBack();
    gameObject().setActive(!DisableAtEnd);
}

KARVOSSA_REFLECT(CameraFocus) {
    reflect::Class<CameraFocus>("CameraFocus")
        .base<Behaviour>()
        .field("FocusTimer", &CameraFocus::FocusTimer)
        .field("Priority", &CameraFocus::Priority)
        .field("BlendModeStart", &CameraFocus::BlendModeStart)
        .field("BlendModeEnd", &CameraFocus::BlendModeEnd)
        .field("OffControls", &CameraFocus::OffControls)
        .field("OnControls", &CameraFocus::OnControls)
        .field("StartDelay", &CameraFocus::StartDelay)
        .field("StartEventDelay", &CameraFocus::StartEventDelay)
        .field("EndEventDelay", &CameraFocus::EndEventDelay)
        .field("EndManually", &CameraFocus::EndManually)
        .field("VirtualCameraFocus", &CameraFocus::VirtualCameraFocus)
        .field("FollowPlayer", &CameraFocus::FollowPlayer)
        .field("LookAtPlayer", &CameraFocus::LookAtPlayer)
        .field("DisableAtEnd", &CameraFocus::DisableAtEnd)
        .field("On_VirtualCameraFocus_Start", &CameraFocus::On_VirtualCameraFocus_Start)
        .field("On_VirtualCameraFocus_End", &CameraFocus::On_VirtualCameraFocus_End)
        .op("Focus", &CameraFocus::Focus)
        .op("FocusEnd", &CameraFocus::FocusEnd);
}

} // namespace game
