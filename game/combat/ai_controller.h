// AIController: the framework's controller of a scripted human fighter that walks with the
// same motor as the player (Qv.CharacterController) rather than by root motion. A navigation
// agent on a child object, kept on the character, plans the way to `target`; the motor walks
// along the agent's velocity; standing at its destination the character asks its melee
// bridge for an attack once every WaitTime seconds (the request is up in that one frame only).
// Its target is the player once the game manager has one; authored events (SetTarget,
// SetTargetPlayer, CharacterHealth.GetHit / RunAway) and cut-scene tracks change it. It acts
// only while CanMove is on (StartFight(true)) and freezes while the animation bool "isdead" is up.
//
// An agent on the character's own object (rather than a child) cannot move an object of its
// own: it then only plans, and is kept on the character the same way.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class Animator;
class NavMeshAgent;
class Transform;
} // namespace engine

namespace Qv {
class CharacterController;
}

namespace game {

class CombatMechanics;

class AIController : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float StoppingDistance = 2.0f;
    engine::Ref<CombatMechanics> Combat;
    bool Debug = false;    // authored; nothing reads it
    float WaitTime = 0.5f; // seconds between attack requests at the destination
    bool CanAttack = false;
    bool CanMove = false;
    float Timer = 0.0f;
    bool Init = false;
    engine::Ref<engine::Component> m_TimlineController; // authored; nothing reads it

    engine::Ref<engine::NavMeshAgent> agent() const { return agent_; }
    engine::Ref<Qv::CharacterController> character() const { return character_; }
    engine::Ref<engine::Transform> Player() const { return player_; }
    engine::Ref<engine::Animator> m_Animator() const { return animator_; }

    void start() override;
    void fixedUpdate() override;
    void update() override;

    void StartFight(bool state);
    void SetTarget(engine::Transform* t);
    void SetTargetPlayer();
    bool TargetisPlayer() const;
    bool StopAgent();
    // The horizontal unit vector of a heading in degrees, relative to the character's own
    // heading unless angleIsGlobal.
    engine::Vec3 DirFromAngel(float angleInDegrees, bool angleIsGlobal) const;
    bool ReachDestination() const;

    // One movement step (what update runs while the character acts).
    void Movement();

private:
    engine::Routine findPlayer();

    engine::Ref<engine::NavMeshAgent> agent_;
    engine::Ref<Qv::CharacterController> character_;
    engine::Ref<engine::Transform> player_;
    engine::Ref<engine::Animator> animator_;
};

} // namespace game
