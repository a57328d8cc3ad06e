// MinMax: the game's value pair (a range or two bounds), shared by the motor's run speeds,
// the state callbacks' time windows and the combat code's attack windows; one of the
// framework's shared value types, so that every folder above the framework can use it.
#pragma once

namespace game {

struct MinMax {
    float min = 0.0f;
    float max = 0.0f;

    MinMax() = default;
    MinMax(float min, float max) : min(min), max(max) {}

    float Min() const { return min; }
    void Min(float value) { min = value; }
    float Max() const { return max; }
    void Max(float value) { max = value; }

    // A uniformly random value between min and max, both ends included, from the run's seeded
    // randomness.
    float RandomValue() const;
    // min when value is below min, else max when it is above max, else value (so with
    // min > max every value below min gives min).
    float Clamp(float value) const;
};

// Registers the record once; the classes with MinMax fields call it from their own
// registration, so that the record is there whenever they are.
void registerMinMax();

} // namespace game
