// A camera focus shot: a dedicated virtual camera raised above the gameplay camera for a
// while, with its own blends, delays and events, while the HUD steps back and player control
// is off; at the end control is handed back (or, with EndManually, when FocusEnd is called).
#pragma once

#include "engine/camera/camera_blend.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class VirtualCamera;
}

namespace game {

class CameraFocus : public engine::Behaviour {
public:
    float FocusTimer = 5.0f;
    int Priority = 11;
    engine::CameraBlendDefinition BlendModeStart{engine::CameraBlendStyle::EaseInOut, 2.0f, {}};
    engine::CameraBlendDefinition BlendModeEnd{engine::CameraBlendStyle::EaseInOut, 2.0f, {}};
    bool OffControls = true;
    bool OnControls = true;
    float StartDelay = 0.0f;
    float StartEventDelay = 0.0f;
    float EndEventDelay = 0.0f;
    bool EndManually = false;
    engine::Ref<engine::VirtualCamera> VirtualCameraFocus;
    bool FollowPlayer = false;
    bool LookAtPlayer = false;
    bool DisableAtEnd = true;
    engine::Event On_VirtualCameraFocus_Start;
    engine::Event On_VirtualCameraFocus_End;

    void start() override;

    void Focus();
    void FocusEnd();
    engine::Routine FocusNumerator();
    engine::Routine EndManulayNumerator();

private:
    void lowerCamera();
    void handBack();
};

} // namespace game
