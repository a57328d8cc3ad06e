// CameraUpdateChanger: switches the camera rig's brain to another update method from an
// authored event.
#pragma once

#include "engine/camera/camera_brain.h"
#include "engine/core/component.h"

namespace game {

class CameraUpdateChanger : public engine::Behaviour {
public:
    engine::CameraUpdateMethod m_UpdateMethod = engine::CameraUpdateMethod::PhysicsStep;
    void ChangeCameraUpdateMode();
};

} // namespace game
