// EnemySpawner: brings a copy of a character template (an enemy, a friend, an AI fighter) into
// the mission when an authored event calls Spawn(): at the spawner's place and facing, under the
// spawner (so it goes when the mission's objects are switched off). A copy may join a group: it
// is listed in the EnemiesChecker and its death (the OnDead of its health) reports it there.
// With ChaseOnSpawn an enemy copy goes for the player at once instead of patrolling.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/template_ref.h"

namespace game {

class EnemiesChecker;
class Enemy;

class EnemySpawner : public engine::Behaviour {
public:
    engine::TemplateRef Template;
    engine::Ref<EnemiesChecker> Group; // optional
    bool ChaseOnSpawn = false;
    engine::Event OnSpawned;
    engine::Ref<engine::GameObject> LastSpawned;

    void Spawn();

private:
    engine::Routine chaseOnceStarted(engine::Ref<Enemy> enemy);
};

} // namespace game
