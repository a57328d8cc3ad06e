// ChaseDriver: drives an enemy chase car after its target (the player's chase car) on the
// vehicle kit's AI driver. Far from the target and out of its sight (a building in between) it
// takes the city's streets: the shortest way along the lanes from where it is to the lane
// nearest the target, then straight at the target (it keeps to no lights or give-way rules: it
// is chasing). Within `DirectDistance`, or with the target in plain sight down the street, it
// goes straight at the target. The way is planned again every `ReplanSeconds`. It stops planning
// once its car is no longer AI-driven (the car was destroyed, or the driver removed).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {
class AIDriver;
class Transform;
} // namespace engine

namespace game {

class ChaseDriver : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> Target;
    float SpeedLimit = 24.0f;     // m/s
    float DirectDistance = 35.0f; // metres
    float ReplanSeconds = 0.5f;

    void start() override;
    void fixedUpdate() override;

    // Plans the way now: the points the driver was given.
    const std::vector<engine::Vec3>& Replan();
    const std::vector<engine::Vec3>& plannedWay() const { return way_; }

private:
    engine::Ref<engine::AIDriver> driver_;
    std::vector<engine::Vec3> way_;
    float timer_ = 0.0f;
};

} // namespace game
