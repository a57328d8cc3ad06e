/*
 * Gives the camera rig's brain the authored default blend and then resets the camera; without a
 * camera manager it does nothing.
 */
#include "game/cameras/main_camera_blend_controller.h"

#include "engine/reflect/reflect.h"
#include "game/cameras/camera_manager.h"

namespace game {

using namespace engine;

void MainCameraBlendController::setCamera() {
    CameraManager* c = CameraManager::Instance();
    if (!c)
        return;
    if (engine::CameraBrain* brain = c->CameraBrain.get()) {
        // The blend is changed while the brain is off. The brain ends up enabled even if it was
        // disabled before the call.
        brain->setEnabled(false);
        brain->defaultBlend = Blend;
        brain->setEnabled(true);
    }
    c->CameraResetBack();
}

KARVOSSA_REFLECT(MainCameraBlendController) {
    reflect::Class<MainCameraBlendController>("MainCameraBlendController")
        .base<Behaviour>()
        .field("Blend", &MainCameraBlendController::Blend)
        .op("setCamera", &MainCameraBlendController::setCamera);
}

} // namespace game
