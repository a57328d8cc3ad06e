// The traffic and pedestrian spawner of the city. Missions switch its two kinds of spawning
// on and off; what is already on the streets stays there.
#pragma once

#include "engine/core/component.h"

namespace engine {

class TrafficSpawner : public Behaviour {
public:
    bool spawnPedestrians = true;
    bool spawnVehicles = true;

    void setSpawnPedestrians(bool on) { spawnPedestrians = on; }
    void setSpawnVehicles(bool on) { spawnVehicles = on; }
};

} // namespace engine
