// The gameplay camera rig: a pivot that follows the player and turns with the look input on
// every physics step (pitch held between -20 and +40 degrees), camera shakes, and the brain's
// default blend and update method. It is the framework's ICameraRig, through which the player
// finds the gameplay camera.
#pragma once

#include "engine/camera/camera_blend.h"
#include "engine/camera/camera_brain.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "game/framework/camera_rig.h"
#include "game/framework/update_optimizer.h"

namespace engine {
class Camera;
class ImpulseSource;
} // namespace engine

namespace game {

class GameManager;
class ControllerInputManager;

class CameraManager : public engine::Behaviour, public IUpdateOptimizer, public ICameraRig {
public:
    static CameraManager* Instance();

    bool InitFromGameManager = true;
    engine::Ref<engine::CameraBrain> CameraBrain;
    engine::Ref<engine::Transform> FollowTarget;
    engine::Vec3 FollowTargetOffset{0.0f};
    engine::Ref<engine::ImpulseSource> DefaultCameraShaker;
    float m_TurnSpeed = 1.5f;
    float m_TurnSmoothing = 0.0f;
    float m_LookAngle = 0.0f;
    float m_TiltAngle = 0.0f;
    engine::Quat m_PivotTargetRot{1, 0, 0, 0};
    float Senstivity = 1.0f;
    engine::Ref<engine::Camera> camera;
    engine::Ref<GameManager> gameManager;
    engine::Ref<ControllerInputManager> Controller;
    float x = 0.0f;
    float y = 0.0f;

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void AddUpdate() override;
    void RemoveUpdate() override;
    void TickUpdate() override;

    void Init();
    void Shake(float force);
    void Shake(engine::ImpulseSource* CameraShaker);
    void ChangeCameraUpdateMode(engine::CameraUpdateMethod m_UpdateMethod);
    void BlendModeChange(const engine::CameraBlendDefinition& Blend);
    void CameraResetBack();
    void CameraRotateTo(float X);
    void CameraReset();

    engine::Camera* rigCamera() const override;

    // The pitch clamp of the pivot's local Euler angles (0..360): strictly between 180 and
    // 340 becomes 340, strictly between 40 and 180 becomes 40; roll becomes 0.
    static engine::Vec3 clampPivotAngles(engine::Vec3 localEuler);

private:
    static engine::Ref<CameraManager> s_instance;
};

} // namespace game
