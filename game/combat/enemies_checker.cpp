/*
 * Strikes the reported enemy, and entries whose objects are gone, off the group's list, and raises
 * the event through a delayed routine once nobody is left.
 */
#include "game/combat/enemies_checker.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"

#include <algorithm>

namespace game {

using namespace engine;

void EnemiesChecker::CheckForEnemies(GameObject* Obj) {
    // A null Obj removes just the entries whose objects are gone.
    std::erase_if(Enemies, [&](const Ref<GameObject>& e) { return !e || e.get() == Obj; });
    if (Enemies.empty())
        startRoutine(raiseLater());
}

Routine EnemiesChecker::raiseLater() {
    co_await waitSeconds(4.0f);
    OnAllEnemyDied.invoke();
}

KARVOSSA_REFLECT(EnemiesChecker) {
    reflect::Class<EnemiesChecker>("EnemiesChecker")
        .base<Behaviour>()
        .field("Enemies", &EnemiesChecker::Enemies)
        .field("OnAllEnemyDied", &EnemiesChecker::OnAllEnemyDied)
        .op("CheckForEnemies", &EnemiesChecker::CheckForEnemies);
}

} // namespace game
