/*
 * Passes the stored update method to the camera rig when called, and does nothing if there is no
 * rig.
 */
#include "game/cameras/camera_update_changer.h"

#include "engine/reflect/reflect.h"
#include "game/cameras/camera_manager.h"

namespace game {

using namespace engine;

void CameraUpdateChanger::ChangeCameraUpdateMode() {
    if (CameraManager* c = CameraManager::Instance())
        c->ChangeCameraUpdateMode(m_UpdateMethod);
}

// Registering the method as an op makes it callable by name.
KARVOSSA_REFLECT(CameraUpdateChanger) {
    reflect::Class<CameraUpdateChanger>("CameraUpdateChanger")
        .base<Behaviour>()
        .field("m_UpdateMethod", &CameraUpdateChanger::m_UpdateMethod)
        .op("ChangeCameraUpdateMode", &CameraUpdateChanger::ChangeCameraUpdateMode);
}

} // namespace game
