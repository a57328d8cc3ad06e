/*
 * Kills a pedestrian on its first hit, through a routine that stops its movement, waits and then
 * removes it. Damage may start that routine many times, but isDead lets just one past the first
 * check.
 */
#include "game/vehicles/kill_walking_ai.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/reflect/reflect.h"
#include "game/vehicles/traffic_ai.h"

namespace game {

using namespace engine;

void KillWalkingAI::awake() {
    GameObject& g = gameObject();
    Anim = g.getComponent<Animator>();
    // The search result is a general component, so the cast leaves null when nothing is found or
    // it is no Behaviour, and Kill then skips that step.
    Controller = dynamic_cast<Behaviour*>(traffic::findByClass(g, "AICharacterControl"));
    Agent = g.getComponent<NavMeshAgent>();
    DestroyScriptOnAI = traffic::findByClass(g, "AICleanup");
}

void KillWalkingAI::Damage(HitData&) {
    startRoutine(Kill());
}

Routine KillWalkingAI::Kill() {
    if (isDead)
        co_return;
    if (Animator* anim = Anim.get())
        anim->crossFadeInFixedTime("Death", 0.3f);
    GameObject& g = gameObject();
    if (Behaviour* controller = Controller.get())
        g.engine().destroy(controller);
    if (NavMeshAgent* agent = Agent.get())
        g.engine().destroy(agent);
    // Set before the wait, so hits during the next 4 s return at the top.
    isDead = true;
    co_await waitSeconds(4.0f);
    traffic::removeAI(gameObject());
}

KARVOSSA_REFLECT(KillWalkingAI) {
    reflect::Class<KillWalkingAI>("KillWalkingAI")
        .base<CharacterHealth>()
        .field("Anim", &KillWalkingAI::Anim)
        .field("Controller", &KillWalkingAI::Controller)
        .field("Agent", &KillWalkingAI::Agent)
        .field("DestroyScriptOnAI", &KillWalkingAI::DestroyScriptOnAI)
        .field("isDead", &KillWalkingAI::isDead)
        .field("human", &KillWalkingAI::human);
}

} // namespace game
