/*
 * Starts an authored action on a character and, if a spot is given, brings the character there
 * over the following frames. SetAction() resets the positioning state and adds TickUpdate() to the
 * game manager's list; the tick moves the character until its timer runs out and then takes itself
 * off the list. The timer decides the end, not arrival at the spot.
 */
#include "game/player/action_trigger.h"

#include "engine/anim/animator.h"
#include "engine/core/callback_list.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "game/framework/animation_event_triggers.h"
#include "game/framework/game_manager.h"
#include "game/player/humanoid_behavior.h"
#include "game/player/player_links.h"
#include "game/player/state_ik.h"

namespace game {

using namespace engine;

void ActionTrigger::SetAction() {
    // Resets what the last run left behind; with PositionSet still true, TickUpdate() would return
    // at once and a repeated action would not position the character.
    PositionSet = false;
    timer = 0.0f;
    // An authored Behavior wins over the player. One found here is kept in the field, so
    // StopAction() and TickUpdate() use the same character.
    if (IsPlayer && !Behavior)
        if (Animator* player = gameManagerPlayer())
            Behavior = player->gameObject().getComponent<HumanoidBehavior>();
    HumanoidBehavior* behavior = Behavior.get();
    // Returns before the IK, the positioning and OnActionStart, so listeners do not hear of an
    // action that nobody performs.
    if (!behavior) {
        Log::error("ActionTrigger on '" + gameObject().path() + "': no Behavior to perform \"" +
                   ActionToPerform + "\"" + (IsPlayer ? " (the player has no HumanoidBehavior)" : ""));
        return;
    }
    behavior->SetAction(ActionToPerform, this);
    if (AnimationEvents)
        behavior->setAnimationTriggers(AnimationEvents);
    if (StateIK* ik = Ik.get())
        ik->SetIk(true);
    if (TeleportPosition)
        AddUpdate();
    OnActionStart.invoke();
}

void ActionTrigger::StopAction() {
    if (HumanoidBehavior* behavior = Behavior.get())
        behavior->StopAction();
    if (StateIK* ik = Ik.get())
        ik->SetIk(false);
    OnActionStop.invoke();
}

void ActionTrigger::AddUpdate() {
    GameManager* gm = GameManager::Instance();
    const auto entry = CallbackList::entry(this, &ActionTrigger::TickUpdate);
    // The check keeps a single entry per trigger. A second one, after SetAction() is called twice,
    // would move the character and advance the timer twice a frame.
    if (gm && !gm->m_TickUpdate.contains(entry))
        gm->m_TickUpdate = gm->m_TickUpdate + entry;
}

void ActionTrigger::RemoveUpdate() {
    if (GameManager* gm = GameManager::Instance())
        gm->m_TickUpdate = gm->m_TickUpdate - CallbackList::entry(this, &ActionTrigger::TickUpdate);
}

void ActionTrigger::onDestroy() {
    // The list entry refers to this object, so it must go before the object does.
    RemoveUpdate();
}

void ActionTrigger::TickUpdate() {
    if (PositionSet)
        return;
    HumanoidBehavior* behavior = Behavior.get();
    const Transform* spot = TeleportPosition.get();
    if (!behavior || !spot) {
        // The character or the spot went away: nothing left to position.
        PositionSet = true;
        RemoveUpdate();
        return;
    }
    Transform& character = behavior->transform();
    const float dt = Time::deltaTime();
    // The snap is repeated each tick until PositionSetTimer has passed. The timer is checked after
    // the placement, so even a time of 0 places the character once.
    if (!Lerp) {
        character.setPositionAndRotation(spot->position(), spot->rotation());
        timer += dt;
        if (timer >= PositionSetTimer) {
            PositionSet = true;
            RemoveUpdate();
        }
        return;
    }
    // Covers a fraction of the remaining distance per tick, so the approach slows near the spot.
    // At dt 0.02 and LerpSpeed 2 that is 4%, which after 2 seconds leaves under 2% of the way. The
    // clamp keeps a long frame from overshooting.
    character.setPositionAndRotation(lerp(character.position(), spot->position(), clamp01(dt * LerpSpeed)),
                                     slerp(character.rotation(), spot->rotation(), dt * LerpSpeed));
    timer += dt;
    if (timer >= PositionLerpTimer) {
        PositionSet = true;
        RemoveUpdate();
    }
}

KARVOSSA_REFLECT(ActionTrigger) {
    reflect::Class<ActionTrigger>("ActionTrigger")
        .base<Behaviour>()
        .field("IsPlayer", &ActionTrigger::IsPlayer)
        .field("ActionToPerform", &ActionTrigger::ActionToPerform)
        .field("Behavior", &ActionTrigger::Behavior)
        .field("AnimationEvents", &ActionTrigger::AnimationEvents)
        .field("TeleportPosition", &ActionTrigger::TeleportPosition)
        .field("Lerp", &ActionTrigger::Lerp)
        .field("LerpSpeed", &ActionTrigger::LerpSpeed)
        .field("Ik", &ActionTrigger::Ik)
        .field("OnActionStart", &ActionTrigger::OnActionStart)
        .field("OnActionStop", &ActionTrigger::OnActionStop)
        .field("PositionSetTimer", &ActionTrigger::PositionSetTimer)
        .field("PositionLerpTimer", &ActionTrigger::PositionLerpTimer)
        .field("PositionSet", &ActionTrigger::PositionSet)
        .field("timer", &ActionTrigger::timer)
        .op("SetAction", &ActionTrigger::SetAction)
        .op("StopAction", &ActionTrigger::StopAction)
        .op("AddUpdate", &ActionTrigger::AddUpdate)
        .op("RemoveUpdate", &ActionTrigger::RemoveUpdate)
        .op("TickUpdate", &ActionTrigger::TickUpdate);
}

} // namespace game
