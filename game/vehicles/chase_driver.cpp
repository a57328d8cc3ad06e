#include "game/vehicles/chase_driver.h"

#include "engine/city/city_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "engine/vehicle/ai_driver.h"

namespace game {

using namespace engine;

namespace {

// Lane centre points from `from` on, along the lanes of the route.
void appendLanes(const LaneGraph& lanes, const std::vector<int>& route, float fromDistance,
                 std::vector<Vec3>& out) {
    for (std::size_t i = 0; i < route.size(); ++i) {
        const Lane* lane = lanes.lane(route[i]);
        if (!lane)
            continue;
        float along = 0.0f;
        for (std::size_t p = 0; p < lane->centre.size(); ++p) {
            if (p > 0)
                along += glm::length(lane->centre[p] - lane->centre[p - 1]);
            if (i == 0 && along <= fromDistance)
                continue; // behind the car on the lane it is on
            out.push_back(lane->centre[p]);
        }
    }
}

// Whether nothing built stands between the two points (a ray at bonnet height on the
// default layer, where the city's buildings and walls are).
bool inSight(Vec3 from, Vec3 to) {
    const Vec3 a = from + Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 d = to + Vec3(0.0f, 1.0f, 0.0f) - a;
    const float length = glm::length(d);
    if (length < 1e-3f)
        return true;
    return !Physics::raycast(a, d / length, length, 1u << 0, TriggerHandling::Ignore);
}

} // namespace

void ChaseDriver::start() {
    driver_ = gameObject().getComponent<AIDriver>();
    timer_ = ReplanSeconds; // plan on the first step
}

void ChaseDriver::fixedUpdate() {
    AIDriver* driver = driver_.get();
    if (!driver || !Target)
        return;
    timer_ += Time::deltaTime();
    if (timer_ < ReplanSeconds)
        return;
    timer_ = 0.0f;
    Replan();
}

const std::vector<Vec3>& ChaseDriver::Replan() {
    way_.clear();
    AIDriver* driver = driver_.get();
    if (!driver || !Target)
        return way_;
    const Vec3 me = transform().position();
    const Vec3 goal = Target->position();
    const LaneGraph* lanes = nullptr;
    if (const CityLayout* city = CityBuilder::current(gameObject().engine()))
        lanes = &city->lanes;
    if (lanes && glm::length(goal - me) > DirectDistance && !inSight(me, goal)) {
        auto start = lanes->nearest(me, 40.0f);
        auto end = lanes->nearest(goal, 40.0f);
        if (start && end) {
            std::vector<int> route = lanes->route(start->lane, end->lane);
            if (!route.empty()) {
                // The last lane only as far as the point nearest the target.
                route.pop_back();
                appendLanes(*lanes, route, start->distance, way_);
                way_.push_back(end->position);
            }
        }
    }
    way_.push_back(goal);
    if (way_.size() == 1)
        driver->driveTo(goal, SpeedLimit);
    else
        driver->followPath(way_, SpeedLimit);
    return way_;
}

KARVOSSA_REFLECT(ChaseDriver) {
    reflect::Class<ChaseDriver>("ChaseDriver")
        .base<Behaviour>()
        .field("Target", &ChaseDriver::Target)
        .field("SpeedLimit", &ChaseDriver::SpeedLimit)
        .field("DirectDistance", &ChaseDriver::DirectDistance)
        .field("ReplanSeconds", &ChaseDriver::ReplanSeconds);
}

} // namespace game
