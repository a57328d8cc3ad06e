// FriendAI: an ally on foot, on the enemy's machine. Instead of patrolling it follows the player
// (stopping 2.5 m short) and watches for targets on its DetectLayer as it goes; what it spots it
// chases and fights as an enemy would, and 6 s without sight of it bring it back to the player.
#pragma once

#include "game/combat/enemy.h"

namespace game {

class FriendAI : public Enemy {
public:
    engine::Ref<engine::Transform> Player; // taken from the game manager at start

    void start() override;
    void Patrol() override;
};

} // namespace game
