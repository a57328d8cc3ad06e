// HumanoidBehavior: carries out authored actions on a character's animation graph (a named
// state plus the "Action" bool) and remembers which trigger started the one in progress.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {
class Animator;
class Transform;
} // namespace engine

namespace game {

class ActionTrigger;
class AnimationEventTriggers;

class HumanoidBehavior : public engine::Behaviour {
public:
    std::string CharacterName;
    engine::Ref<ActionTrigger> DefaultAction; // started at start and by SetDefaultState
    std::string ActionPerforming;
    engine::Ref<engine::Animator> m_Animator;

    // The trigger of the action in progress (kept after StopAction).
    engine::Ref<ActionTrigger> CurrentTrigger() const { return currentTrigger_; }
    // Receiver of the animation events of the current action.
    engine::Ref<AnimationEventTriggers> AnimationTriggers() const { return animationTriggers_; }
    void setAnimationTriggers(engine::Ref<AnimationEventTriggers> triggers) { animationTriggers_ = triggers; }

    void start() override;

    void Init();
    void SetDefaultState();
    virtual void SetAction(const std::string& action, ActionTrigger* trigger);
    void StopAction();
    // Forwards an animation event of the action's clips to the current event receiver.
    void ActionEvents(std::string str);
    // Turns the character towards t about the vertical axis, by frame delta × timer.
    void LookAt(engine::Transform* t, float timer);

private:
    engine::Ref<ActionTrigger> currentTrigger_;
    engine::Ref<AnimationEventTriggers> animationTriggers_;
};

} // namespace game
