// The camera brain sits on the main camera's object and drives it from the virtual cameras:
// it follows the highest-priority live one and, when that changes, blends from the view it
// had to the new camera with its default blend (a cut for the Cut style or no duration).
// A blend that is interrupted blends on from wherever the view was. On top of the result it
// adds the shake of the active camera impulses.
//
// The update method says when the brain moves the camera: on physics steps (after the
// fixed updates that move the targets), once per frame after lateUpdate (late frame and
// smart; headless both see the targets' final poses of the frame), or only when
// manualUpdate() is called.
//
// A cut-scene can override the choice: setOverride() puts a camera on top, optionally blended
// from another by a weight it drives itself; clearOverride() returns to the priorities.
#pragma once

#include "engine/camera/camera_blend.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

class Camera;

enum class CameraUpdateMethod { PhysicsStep, LateFrame, Smart, Manual };

class CameraBrain : public Behaviour {
public:
    CameraBlendDefinition defaultBlend{CameraBlendStyle::EaseInOut, 2.0f, {}};
    CameraUpdateMethod updateMethod = CameraUpdateMethod::Smart;
    // Blends run on unscaled time (they go on while the game is paused).
    bool ignoreTimeScale = false;
    // Fired when the live virtual camera changes (the blend to it starts).
    Event cameraActivated;

    CameraUpdateMethod getUpdateMethod() const { return updateMethod; }
    void setUpdateMethod(CameraUpdateMethod m) { updateMethod = m; }
    const CameraBlendDefinition& getDefaultBlend() const { return defaultBlend; }
    void setDefaultBlend(const CameraBlendDefinition& blend) { defaultBlend = blend; }

    // The virtual camera the brain is on or blending to (null before any was live).
    VirtualCamera* activeVirtualCamera() const { return rt_.active.get(); }
    // Live or taking part in the current blend.
    bool isLive(const VirtualCamera& camera) const;
    bool isBlending() const { return rt_.blending; }
    // Elapsed part of the current blend (0..1) and the incoming camera's weight; 1 when not
    // blending.
    float blendProgress() const;
    float blendWeight() const;
    // The view of the last update, impulses included.
    const CameraState& state() const { return rt_.output; }
    // The camera on the brain's object, which takes the field of view.
    Camera* outputCamera() const;

    // Runs an update now with the frame's delta (any update method).
    void manualUpdate();

    void setOverride(VirtualCamera* camera, VirtualCamera* blendFrom = nullptr, float weight = 1.0f);
    void clearOverride();
    bool hasOverride() const { return rt_.overrideCamera.wasSet(); }

    // One update of deltaTime seconds; the camera system calls it in the brain's phase.
    void step(float deltaTime);

    void onEnable() override;
    void onDisable() override;

private:
    void startBlend(VirtualCamera* from);
    CameraState blendedBase(float deltaTime);

    struct Runtime {
        Ref<VirtualCamera> active;
        Ref<VirtualCamera> blendFrom;
        CameraState blendFromState; // used when the blend did not start from a live camera
        bool blendFromSnapshot = false;
        bool blending = false;
        bool blendJustStarted = false;
        CameraBlendDefinition blend;
        float blendElapsed = 0.0f;
        Ref<VirtualCamera> overrideCamera;
        Ref<VirtualCamera> overrideFrom;
        float overrideWeight = 1.0f;
        CameraState base;
        CameraState output;
        bool hasBase = false;
        bool everLive = false;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
