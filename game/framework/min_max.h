// MinMax: the game's value pair (a range or two bounds), shared by the motor's run speeds,
// the state callbacks' time windows and the combat code; one of the framework's shared value
// types, so that every folder above the framework can use it.
#pragma once

namespace game {

struct MinMax {
    float min = 0.0f;
    float max = 0.0f;
};

// Registers the record once; the classes with MinMax fields call it from their own
// registration, so that the record is there whenever they are.
void registerMinMax();

} // namespace game
