// LookAtIKHandler: fades the player's look-at IK in while the camera is outside the
// character's forward view cone (behind or beside it) and out while it is in front. Ticked
// from the game manager's frame list while enabled.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/framework/update_optimizer.h"

namespace engine {
class Camera;
class LookAtIK;
class Rigidbody;
} // namespace engine

namespace game {

class LookAtIKHandler : public engine::Behaviour, public IUpdateOptimizer {
public:
    engine::Ref<engine::Camera> camera; // when not authored, the camera rig's camera at start
    float viewAngle = 150.0f;           // width of the view cone, degrees
    engine::Ref<engine::LookAtIK> LIK;
    engine::Ref<engine::Rigidbody> m_RigidBody;
    bool look = false;
    float w = 0.0f;

    void start() override;
    void onEnable() override;
    void onDisable() override;

    void AddUpdate() override;
    void RemoveUpdate() override;
    void TickUpdate() override;
};

} // namespace game
