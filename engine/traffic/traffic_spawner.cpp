#include "engine/traffic/traffic_spawner.h"

#include "engine/reflect/reflect.h"

namespace engine {

KARVOSSA_REFLECT(TrafficSpawner) {
    reflect::Class<TrafficSpawner>("TrafficSpawner")
        .base<Behaviour>()
        .field("spawnPedestrians", &TrafficSpawner::spawnPedestrians)
        .field("spawnVehicles", &TrafficSpawner::spawnVehicles)
        .op("setSpawnPedestrians", &TrafficSpawner::setSpawnPedestrians)
        .op("setSpawnVehicles", &TrafficSpawner::setSpawnVehicles);
}

} // namespace engine
