// MapObjective: a mission step's place for the map, in the level's own scene. The minimap lives in
// the controller scene, out of reach of a level's authored events; a step's events call Set and
// Clear on this instead (or it points the route here while its object is on, with WhileActive),
// and it hands its transform to the minimap as the objective target.
#pragma once

#include "engine/core/component.h"

namespace game {

class MapObjective : public engine::Behaviour {
public:
    bool WhileActive = false; // the objective while this object is switched on

    void onEnable() override;
    void onDisable() override;

    void Set();
    // Clears the objective if it is still this one.
    void Clear();
};

} // namespace game
