// MainCameraBlendController: gives the camera rig's brain a new default blend from an authored
// event and turns the rig back behind the player.
#pragma once

#include "engine/camera/camera_blend.h"
#include "engine/core/component.h"

namespace game {

class MainCameraBlendController : public engine::Behaviour {
public:
    engine::CameraBlendDefinition Blend{engine::CameraBlendStyle::HardIn, 0.5f, {}};
    void setCamera();
};

} // namespace game
