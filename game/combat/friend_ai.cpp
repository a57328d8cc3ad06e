/*
 * Replaces the patrol step of the enemy machine with following the player, leaving the other
 * states to the base class. Each step sets the player's position as destination, sets the walk
 * value and looks for targets.
 */
#include "game/combat/friend_ai.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void FriendAI::start() {
    Enemy::start();
    Player = playerTransform();
}

void FriendAI::Patrol() {
    NavMeshAgent* agent = Agent.get();
    if (!agent)
        return;
    const float step = Time::deltaTime();
    agent->stoppingDistance = 2.5f;
    // The player may come later than the friend (the controller scene loads on top).
    if (!Player)
        Player = playerTransform();
    if (Transform* player = Player.get())
        agent->setDestination(player->position());
    // The walk value follows the agent's speed, capped at 1: a speed of 0.6 gives 0.3, and 3 gives
    // 0.5.
    const float speed = std::min(glm::length(agent->velocity()), 1.0f);
    setWalk(speed > 0.0f && !ReachDestination() ? 0.5f * speed : 0.0f, 0.1f, step);
    detect();
    if (Detected)
        EnemyState = State::Chase;
}

KARVOSSA_REFLECT(FriendAI) {
    reflect::Class<FriendAI>("FriendAI").base<Enemy>().field("Player", &FriendAI::Player);
}

} // namespace game
