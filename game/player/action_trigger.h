// ActionTrigger: an authored action for a character (the animation state to play, who plays
// it, where to stand and how to get there, the IK set-up, events at start and stop). While it
// positions the character it is ticked from the game manager's frame list.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/framework/update_optimizer.h"

#include <string>

namespace engine {
class Transform;
}

namespace game {

class AnimationEventTriggers;
class HumanoidBehavior;
class StateIK;

class ActionTrigger : public engine::Behaviour, public IUpdateOptimizer {
public:
    bool IsPlayer = false; // Behavior comes from the game manager's Player when empty
    std::string ActionToPerform = "None";
    engine::Ref<HumanoidBehavior> Behavior;
    engine::Ref<AnimationEventTriggers> AnimationEvents;
    engine::Ref<engine::Transform> TeleportPosition;
    bool Lerp = false;
    float LerpSpeed = 2.0f;
    engine::Ref<StateIK> Ik;
    engine::Event OnActionStart;
    engine::Event OnActionStop;
    float PositionSetTimer = 0.5f;  // how long the snap is repeated
    float PositionLerpTimer = 2.0f; // how long the blend runs
    bool PositionSet = false;
    float timer = 0.0f;

    void onDestroy() override;

    void SetAction();
    void StopAction();

    void AddUpdate() override;
    void RemoveUpdate() override;
    void TickUpdate() override;
};

} // namespace game
