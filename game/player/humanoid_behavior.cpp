/*
 * Plays named actions on the character's Animator, passes animation events on to a receiver and
 * turns the character towards a target. Init() finds the Animator and then starts the default
 * action; SetAction() and StopAction() switch the graph in and out of an action through its
 * "Action" bool. Without an Animator, SetAction() still records the name and trigger but plays
 * nothing.
 */
#include "game/player/humanoid_behavior.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "game/framework/animation_event_triggers.h"
#include "game/player/action_trigger.h"

namespace game {

using namespace engine;

void HumanoidBehavior::start() {
    Init();
}

void HumanoidBehavior::Init() {
    m_Animator = gameObject().getComponent<Animator>();
    if (!m_Animator)
        Log::error("HumanoidBehavior on '" + gameObject().path() +
                   "': no Animator on the object; actions do nothing");
    // Comes after the Animator lookup, because an action started without one would not be played.
    SetDefaultState();
}

void HumanoidBehavior::SetDefaultState() {
    if (ActionTrigger* action = DefaultAction.get())
        action->SetAction();
}

void HumanoidBehavior::SetAction(const std::string& action, ActionTrigger* trigger) {
    currentTrigger_ = trigger;
    ActionPerforming = action;
    if (Animator* a = m_Animator.get()) {
        a->crossFadeInFixedTime(action, 0.1f);
        a->setBool("Action", true);
    }
}

void HumanoidBehavior::StopAction() {
    if (Animator* a = m_Animator.get()) {
        // Only the graph is reset: ActionPerforming keeps the last name, so a non-empty name does
        // not mean that an action is still running.
        a->setBool("Action", false);
        a->crossFadeInFixedTime("None", 0.1f);
    }
}

void HumanoidBehavior::ActionEvents(std::string str) {
    if (AnimationEventTriggers* triggers = animationTriggers_.get())
        triggers->EventTrigger(std::move(str));
}

void HumanoidBehavior::LookAt(Transform* t, float timer) {
    if (!t)
        return;
    Transform& self = transform();
    Vec3 d = t->position() - self.position();
    // Dropping the height difference keeps the character from pitching up or down; a target
    // straight above or below then leaves no direction to face, hence the length check.
    d.y = 0.0f;
    if (glm::length(d) < 1e-6f)
        return;
    // timer is a rate, not a duration: at a delta of 0.02 and timer 5 each call covers a tenth of
    // the remaining angle, so 90 degrees shrinks to 81, then 72.9. The turn needs a call every
    // frame.
    self.setRotation(slerp(self.rotation(), lookRotation(d, vec3::up), Time::deltaTime() * timer));
}

// SetAction and LookAt take two arguments, which authored events cannot give; actions
// start through ActionTrigger.SetAction.
KARVOSSA_REFLECT(HumanoidBehavior) {
    reflect::Class<HumanoidBehavior>("HumanoidBehavior")
        .base<Behaviour>()
        .field("CharacterName", &HumanoidBehavior::CharacterName)
        .field("DefaultAction", &HumanoidBehavior::DefaultAction)
        .field("ActionPerforming", &HumanoidBehavior::ActionPerforming)
        .property("CurrentTrigger", &HumanoidBehavior::CurrentTrigger)
        .field("m_Animator", &HumanoidBehavior::m_Animator)
        .property("AnimationTriggers", &HumanoidBehavior::AnimationTriggers,
                  &HumanoidBehavior::setAnimationTriggers)
        .op("Init", &HumanoidBehavior::Init)
        .op("SetDefaultState", &HumanoidBehavior::SetDefaultState)
        .op("StopAction", &HumanoidBehavior::StopAction)
        .op("ActionEvents", &HumanoidBehavior::ActionEvents);
}

} // namespace game
