// EnemiesChecker: watches one group of enemies. Each enemy's death (its OnDead) calls
// CheckForEnemies with the enemy; once the list is empty, OnAllEnemyDied is raised 4 s later
// (game time). Each call that finds the list empty schedules a raise of its own, so an unlisted
// object removed from an empty list raises it again. Entries whose objects have been removed
// from the scene count as gone.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

#include <vector>

namespace game {

class EnemiesChecker : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> Enemies; // the group
    engine::Event OnAllEnemyDied;

    void CheckForEnemies(engine::GameObject* Obj);

private:
    engine::Routine raiseLater();
};

} // namespace game
