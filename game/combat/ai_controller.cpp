/*
 * Walks a character to its target with a nav mesh agent and requests an attack after a wait there.
 * The agent only plans the way: fixedUpdate() holds it at the character's position, while update()
 * passes its velocity to the motor, which moves the body. start() gathers the components and
 * launches a routine that waits for the player, and update() does nothing until that routine sets
 * Init. Movement() runs before Attack(), so the AttackInput it sets is already there in the same
 * frame.
 */
#include "game/combat/ai_controller.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/reflect/reflect.h"
#include "game/combat/combat_mechanics.h"
#include "game/framework/game_manager.h"
#include "game/player/character_controller.h"

#include <cmath>

namespace game {

using namespace engine;

namespace {

constexpr float kAgentLeash = 0.5f; // metres the agent may lag before it is put back on the character

} // namespace

void AIController::start() {
    GameObject& self = gameObject();
    agent_ = self.getComponentInChildren<NavMeshAgent>(true);
    character_ = self.getComponent<Qv::CharacterController>();
    if (NavMeshAgent* a = agent_.get()) {
        a->setEnabled(true);
        a->gameObject().setActive(true);
        // A child agent may move its own object, since fixedUpdate() brings it back to the
        // character. An agent on the character itself must not write the position, because the
        // motor moves that object.
        if (&a->gameObject() != &self) {
            a->transform().setParent(&transform());
            a->updatePosition = true;
        } else {
            a->updatePosition = false;
        }
        a->updateRotation = false;
    }
    animator_ = self.getComponent<Animator>();
    // Missing parts only cause a warning. The methods below test for each part again before using
    // it.
    if (!agent_ || !character_ || !Combat)
        Log::warning("AIController on '" + self.path() +
                     "': it needs a NavMeshAgent (on a child), a Qv.CharacterController and its Combat;"
                     " it stands still without them");
    startRoutine(findPlayer());
}

Routine AIController::findPlayer() {
    // The controller scene, with the game manager and the player, may come after this one.
    while (!GameManager::Instance() || !GameManager::Instance()->playerTransform())
        co_await nextFrame();
    player_ = GameManager::Instance()->playerTransform();
    // The player replaces any target set earlier, so a target given through SetTarget() lasts only
    // if it is set after this point.
    target = player_;
    Init = true;
}

void AIController::fixedUpdate() {
    NavMeshAgent* a = agent_.get();
    if (!a)
        return;
    const Vec3 at = transform().position();
    // An agent on the same object has no transform of its own to correct, so it is just told where
    // the character now stands.
    if (&a->gameObject() == &gameObject()) {
        a->setNextPosition(at);
        return;
    }
    // A gap of 0.3 m is closed by moving the transform. A gap of 0.8 m, as after a teleport, is
    // over the leash and goes through warp(); exactly 0.5 m still counts as small.
    if (glm::length(a->transform().position() - at) > kAgentLeash)
        a->warp(at);
    else
        a->transform().setPosition(at);
}

void AIController::update() {
    const Animator* anim = animator_.get();
    // A character without an animator counts as alive. When dead or not allowed to move, it
    // neither steers nor attacks.
    if (!Init || (anim && anim->getBool("isdead")) || !CanMove)
        return;
    Movement();
    if (CombatMechanics* combat = Combat.get())
        combat->Attack();
}

void AIController::Movement() {
    Qv::CharacterController* motor = character_.get();
    NavMeshAgent* a = agent_.get();
    Transform* goal = target.get();
    // Without a target or an agent the motor gets an explicit zero move, so the character stands
    // still.
    if (!goal || !a) {
        if (motor)
            motor->Move(Vec3(0.0f), false);
        return;
    }
    a->setIsStopped(false);
    a->setDestination(goal->position());
    // Copied on each call, before ReachDestination() compares the distance with the agent's value,
    // so a change to StoppingDistance applies at once.
    a->stoppingDistance = StoppingDistance;
    const bool there = ReachDestination();
    if (motor)
        motor->Move(there ? Vec3(0.0f) : a->velocity(), false);
    CombatMechanics* combat = Combat.get();
    if (there) {
        // With WaitTime at 1 s and frames of 0.4 s, Timer goes 0.4, 0.8, 1.2; the third frame
        // requests the attack and restarts the count at 0. Timer is not cleared when the target
        // moves away, so the time of separate stops adds up.
        Timer += Time::deltaTime();
        if (Timer > WaitTime) {
            CanAttack = true;
            Timer = 0.0f;
            if (combat)
                combat->AttackInput = true;
            return;
        }
    }
    // Reached while walking or still waiting. It withdraws the request of the frame before, so
    // with a WaitTime longer than a frame the attack input lasts a single frame.
    CanAttack = false;
    if (combat)
        combat->AttackInput = false;
}

bool AIController::ReachDestination() const {
    const NavMeshAgent* a = agent_.get();
    if (!a)
        return false;
    // While a path is still being computed the distance says nothing reliable about the new
    // destination, so a pending path counts as not there.
    if (a->pathPending() || a->remainingDistance() > a->stoppingDistance)
        return false;
    const Vec3 v = a->velocity();
    // An agent that still has a path and any speed left has not arrived. The dot product is the
    // squared speed, which is zero exactly when the velocity is.
    if (a->hasPath() && glm::dot(v, v) != 0.0f)
        return false;
    // A path that ends short of the target is not an arrival, even if the agent has stopped at its
    // end.
    return a->pathStatus() == NavMeshPathStatus::PathComplete;
}

void AIController::StartFight(bool state) {
    CanMove = state;
}

void AIController::SetTarget(Transform* t) {
    target = t;
}

void AIController::SetTargetPlayer() {
    GameManager* gm = GameManager::Instance();
    // Without a game manager the target becomes null, and Movement() then stops the character.
    target = gm ? gm->playerTransform() : nullptr;
}

bool AIController::TargetisPlayer() const {
    // Two empty references compare equal, so this is also true when neither a target nor the
    // player is set.
    return target.get() == player_.get();
}

bool AIController::StopAgent() {
    return false;
}

Vec3 AIController::DirFromAngel(float angleInDegrees, bool angleIsGlobal) const {
    // A local angle is turned by the character's yaw first: 30 degrees on a character facing 60
    // becomes 90 and gives (1, 0, 0). Global 0 gives (0, 0, 1), and the result lies flat with
    // length 1.
    if (!angleIsGlobal)
        angleInDegrees += transform().eulerAngles().y;
    const float a = angleInDegrees * kDeg2Rad;
    return {std::sin(a), 0.0f, std::cos(a)};
}

KARVOSSA_REFLECT(AIController) {
    reflect::Class<AIController>("AIController")
        .base<Behaviour>()
        .field("target", &AIController::target)
        .field("StoppingDistance", &AIController::StoppingDistance)
        .field("Combat", &AIController::Combat)
        .field("Debug", &AIController::Debug)
        .property("agent", &AIController::agent)
        .property("character", &AIController::character)
        .property("Player", &AIController::Player)
        .property("m_Animator", &AIController::m_Animator)
        .field("WaitTime", &AIController::WaitTime)
        .field("CanAttack", &AIController::CanAttack)
        .field("CanMove", &AIController::CanMove)
        .field("Timer", &AIController::Timer)
        .field("Init", &AIController::Init)
        .field("m_TimlineController", &AIController::m_TimlineController)
        .op("StartFight", &AIController::StartFight)
        .op("SetTarget", &AIController::SetTarget)
        .op("SetTargetPlayer", &AIController::SetTargetPlayer)
        .op("StopAgent", &AIController::StopAgent);
}

} // namespace game
