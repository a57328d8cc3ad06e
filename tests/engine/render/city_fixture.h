// A city built in code for the render tests and benchmarks: asphalt streets on a grid, raised
// pavements, buildings with windows, street lamps, a few passers-by, and the player standing
// in the middle street with the main camera behind and above them.
#pragma once

#include "engine/core/engine.h"

namespace engine {
class Camera;
}

namespace engine::testing {

struct CityFixture {
    GameObject* player = nullptr;
    Camera* camera = nullptr;
    int shapes = 0; // RenderShapes made
};

// blocksAcross × blocksAcross blocks of 16 m, centred on the origin (less the player's street).
CityFixture buildCity(Engine& engine, int blocksAcross = 25);

} // namespace engine::testing
