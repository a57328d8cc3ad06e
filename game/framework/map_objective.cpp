/*
 * Gives this object's transform to the minimap as its objective, on request or, with WhileActive,
 * on enable and disable; without a minimap nothing happens.
 */
#include "game/framework/map_objective.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "game/framework/minimap.h"

namespace game {

using namespace engine;

void MapObjective::onEnable() {
    if (WhileActive)
        Set();
}

void MapObjective::onDisable() {
    if (WhileActive)
        Clear();
}

void MapObjective::Set() {
    if (Minimap* map = Minimap::Instance())
        map->SetObjectiveTarget(&transform());
}

void MapObjective::Clear() {
    // Another step may have set its own target since, and a late Clear from this one must not
    // remove it.
    if (Minimap* map = Minimap::Instance())
        if (map->objectiveTarget() == &transform())
            map->ClearObjectiveTarget();
}

KARVOSSA_REFLECT(MapObjective) {
    reflect::Class<MapObjective>("MapObjective")
        .base<Behaviour>()
        .field("WhileActive", &MapObjective::WhileActive)
        .op("Set", &MapObjective::Set)
        .op("Clear", &MapObjective::Clear);
}

} // namespace game
