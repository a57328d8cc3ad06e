/*
 * Creates a character from a template on request and connects it to the rest of the mission. Spawn
 * makes the copy, records it, enters it in the optional group with a death listener, and may start
 * a routine that sends it chasing one frame later.
 */
#include "game/combat/enemy_spawner.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "game/combat/character_health.h"
#include "game/combat/enemies_checker.h"
#include "game/combat/enemy.h"

namespace game {

using namespace engine;

void EnemySpawner::Spawn() {
    if (!Template) {
        Log::warning("EnemySpawner on '" + gameObject().path() + "': Spawn without a Template");
        return;
    }
    Transform& at = transform();
    GameObject* copy = instantiate(Template, &at, at.position(), at.rotation());
    if (!copy)
        return; // instantiate has said what was wrong with the template
    LastSpawned = copy;
    if (EnemiesChecker* group = Group.get()) {
        group->Enemies.emplace_back(copy);
        if (auto* health = copy->getComponent<CharacterHealth>()) {
            // The listener is kept by the copy's health and can run long after this call, so it
            // holds Refs and looks the group up again instead of keeping raw pointers.
            const Ref<EnemiesChecker> groupRef(group);
            const Ref<GameObject> copyRef(copy);
            health->OnDead.addListener([groupRef, copyRef] {
                if (EnemiesChecker* g = groupRef.get())
                    g->CheckForEnemies(copyRef.get());
            });
        } else {
            Log::warning("EnemySpawner on '" + gameObject().path() +
                         "': the copy of the template has no health" + " to report its death to the group");
        }
    }
    if (ChaseOnSpawn)
        if (auto* enemy = copy->getComponent<Enemy>())
            startRoutine(chaseOnceStarted(enemy));
    // Listeners run last, so they find LastSpawned and the group list already filled; a requested
    // chase has not been given yet.
    OnSpawned.invoke();
}

// The enemy is taken as a Ref by value because it must outlive the caller's pointer across the
// wait; if the copy is destroyed in that frame, nothing happens.
Routine EnemySpawner::chaseOnceStarted(Ref<Enemy> enemy) {
    // Its start step puts it on patrol: the chase is given after it.
    co_await nextFrame();
    if (Enemy* e = enemy.get())
        e->SetTarget();
}

KARVOSSA_REFLECT(EnemySpawner) {
    reflect::Class<EnemySpawner>("EnemySpawner")
        .base<Behaviour>()
        .field("Template", &EnemySpawner::Template)
        .field("Group", &EnemySpawner::Group)
        .field("ChaseOnSpawn", &EnemySpawner::ChaseOnSpawn)
        .field("OnSpawned", &EnemySpawner::OnSpawned)
        .field("LastSpawned", &EnemySpawner::LastSpawned)
        .op("Spawn", &EnemySpawner::Spawn);
}

} // namespace game
