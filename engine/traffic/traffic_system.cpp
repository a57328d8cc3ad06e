/*
 * Holds the registry of live AIs and rebuilds the per-step picture of lanes and road users that
 * drivers query. refresh() is the hub: it settles which lane graph is in force, drops dead
 * drivers, lets the live ones track their lanes, sorts them into per-lane lists and then gathers
 * people and other vehicles. The lists per lane and per intersection are indexed by the current
 * graph, so a change of graph empties and resizes them together. Driver pointers in those lists
 * are raw, which is why both removeDriver() and refresh() prune them.
 */
#include "engine/traffic/traffic_system.h"

#include "engine/camera/camera.h"
#include "engine/city/city_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/traffic/traffic_driver.h"
#include "engine/vehicle/car_controller.h"

#include <algorithm>

namespace engine {

namespace {

// Returned by reference for an index out of range, so they must outlive the call.
const std::vector<LaneCar> kNoCars;
const std::vector<TrafficDriver*> kNoDrivers;
// How often the list of vehicles that are not traffic (the player's car, mission cars) is
// taken again, in physics steps: a search of the loaded scenes.
constexpr std::uint64_t kCarListSteps = 50;
// Counted in unscaled time, so a changed time scale does not stretch the wait.
constexpr double kCityCheckSeconds = 1.0;

} // namespace

// Mixing the run's seed with a constant gives a different seed that is still the same for each run
// with that seed.
TrafficSystem::TrafficSystem(Engine& engine) : engine_(engine), random_(engine.config().seed ^ 0x7261666669636bull) {}

void TrafficSystem::registerAI(AICleanup& ai) {
    if (ai.registered_)
        return;
    // The flag lives on the component, so a repeated call adds no second entry and the counts stay
    // exact.
    ai.registered_ = true;
    GameObject* root = ai.aiRoot();
    Live l;
    l.ai = &ai;
    l.kind = ai.kind;
    l.lastPosition = root ? root->transform().position() : Vec3(0.0f);
    live_.push_back(l);
}

void TrafficSystem::unregisterAI(AICleanup& ai) {
    if (!ai.registered_)
        return;
    ai.registered_ = false;
    // The sweep also drops entries whose component is already gone.
    std::erase_if(live_, [&](const Live& l) { return l.ai.get() == &ai || !l.ai; });
}

// Reads the kind from the component itself, not the copy taken at registration, so a kind changed
// later is counted as it is now.
int TrafficSystem::liveCount(TrafficKind kind) const {
    int n = 0;
    for (const Live& l : live_)
        if (l.ai && l.ai->kind == kind)
            ++n;
    return n;
}

float TrafficSystem::speedOf(const AICleanup& ai) const {
    for (const Live& l : live_)
        if (l.ai.get() == &ai)
            return glm::length(Vec2(l.velocity.x, l.velocity.z));
    return 0.0f;
}

std::vector<AICleanup*> TrafficSystem::liveAIs() const {
    std::vector<AICleanup*> out;
    out.reserve(live_.size());
    for (const Live& l : live_)
        if (l.ai)
            out.push_back(l.ai.get());
    return out;
}

void TrafficSystem::endOfFrame() {
    // A root recorded elsewhere than on the component's own object may go on its own.
    for (std::size_t i = 0; i < live_.size();) {
        AICleanup* ai = live_[i].ai.get();
        // The component is still alive here although its recorded root has gone. Clearing its flag
        // makes a later unregisterAI() a no-op.
        if (ai && ai->rootSet_ && !ai->root.get()) {
            ai->registered_ = false;
            live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!ai) {
            live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void TrafficSystem::shutdown() {
    live_.clear();
    drivers_.clear();
    occupants_.clear();
}

void TrafficSystem::setLaneGraph(LaneGraph graph) {
    ownGraph_ = std::make_unique<LaneGraph>(std::move(graph));
    takeLanes(ownGraph_.get());
}

// With graph_ null, the next lanes() call sees any city graph as new, rebuilds the tracks and
// restarts the light clock.
void TrafficSystem::clearLaneGraph() {
    ownGraph_.reset();
    graph_ = nullptr;
    city_ = nullptr;
    cityCheckedAt_ = -1e9;
    tracks_ = {};
}

void TrafficSystem::takeLanes(const LaneGraph* graph) {
    graph_ = graph;
    tracks_ = {};
    // Old lane numbers mean nothing in the new graph. usedLanes_ has to go with laneCars_, because
    // refresh() and removeDriver() index by it without a range check.
    laneCars_.clear();
    usedLanes_.clear();
    occupants_.clear();
    if (graph) {
        tracks_.build(*graph);
        laneCars_.resize(graph->lanes.size());
        occupants_.resize(graph->intersections.size());
    }
    clockStart_ = engine_.time().time;
}

const CityLayout* TrafficSystem::city() {
    const double now = engine_.time().unscaledTime;
    if (!city_ || now - cityCheckedAt_ >= kCityCheckSeconds) {
        cityCheckedAt_ = now;
        city_ = CityBuilder::current(engine_);
    }
    return city_;
}

const LaneGraph* TrafficSystem::lanes() {
    if (ownGraph_)
        return ownGraph_.get();
    const CityLayout* c = city();
    const LaneGraph* g = c ? &c->lanes : nullptr;
    // Graphs are compared by address, so the tracks are rebuilt and the clock restarted when the
    // city hands out another graph, not on each call.
    if (g != graph_)
        takeLanes(g);
    return graph_;
}

const LaneTracks& TrafficSystem::tracks() {
    // Called for its side effect: it may swap the graph and rebuild tracks_ before they are
    // returned.
    lanes();
    return tracks_;
}

float TrafficSystem::clock() const {
    // Subtracting as doubles first keeps the fraction of a second exact late in a long run; only
    // the small difference is narrowed to float.
    return static_cast<float>(engine_.time().time - clockStart_);
}

LightState TrafficSystem::light(int lane) {
    const LaneGraph* g = lanes();
    return g ? g->light(lane, clock()) : LightState::Green;
}

void TrafficSystem::addDriver(TrafficDriver& driver) {
    for (const auto& d : drivers_)
        if (d.get() == &driver)
            return;
    drivers_.push_back(&driver);
}

void TrafficSystem::removeDriver(TrafficDriver& driver) {
    std::erase_if(drivers_, [&](const Ref<TrafficDriver>& d) { return !d || d.get() == &driver; });
    // Other drivers may still read these lists within the same step, so the raw pointers are taken
    // out at once and not left for the next refresh().
    for (auto& list : occupants_)
        std::erase(list, &driver);
    for (int lane : usedLanes_)
        std::erase_if(laneCars_[static_cast<std::size_t>(lane)],
                      [&](const LaneCar& c) { return c.driver == &driver; });
}

const std::vector<LaneCar>& TrafficSystem::carsOn(int lane) const {
    return lane >= 0 && lane < static_cast<int>(laneCars_.size()) ? laneCars_[static_cast<std::size_t>(lane)]
                                                                   : kNoCars;
}

const std::vector<TrafficDriver*>& TrafficSystem::occupants(int intersection) const {
    return intersection >= 0 && intersection < static_cast<int>(occupants_.size())
               ? occupants_[static_cast<std::size_t>(intersection)]
               : kNoDrivers;
}

void TrafficSystem::enterIntersection(int intersection, TrafficDriver& driver) {
    if (intersection < 0 || intersection >= static_cast<int>(occupants_.size()))
        return;
    auto& list = occupants_[static_cast<std::size_t>(intersection)];
    if (std::find(list.begin(), list.end(), &driver) == list.end())
        list.push_back(&driver);
}

void TrafficSystem::leaveIntersection(int intersection, TrafficDriver& driver) {
    if (intersection >= 0 && intersection < static_cast<int>(occupants_.size()))
        std::erase(occupants_[static_cast<std::size_t>(intersection)], &driver);
}

bool TrafficSystem::inView(Vec3 point) const {
    const Camera* cam = Camera::main(engine_);
    // Without an active main camera, no point counts as seen.
    if (!cam || !cam->isActiveAndEnabled())
        return false;
    const Vec3 v = cam->worldToViewportPoint(point);
    constexpr float kMargin = 0.08f; // a car half inside the view counts as seen
    return v.z > 0.0f && v.z < cam->farClipPlane && v.x > -kMargin && v.x < 1.0f + kMargin && v.y > -kMargin &&
           v.y < 1.0f + kMargin;
}

void TrafficSystem::refresh() {
    const std::uint64_t step = engine_.time().fixedStepCount;
    // refreshedStep_ starts at the largest value, so step 0 is not mistaken for one already done.
    if (step == refreshedStep_)
        return;
    refreshedStep_ = step;
    lanes();
    const float dt = engine_.time().fixedDeltaTime;
    std::erase_if(drivers_, [](const Ref<TrafficDriver>& d) { return !d; });
    for (auto& list : occupants_)
        std::erase_if(list, [this](TrafficDriver* d) {
            // Compares addresses without following d, which may point to a driver that no longer
            // exists.
            return std::none_of(drivers_.begin(), drivers_.end(),
                                [d](const Ref<TrafficDriver>& r) { return r.get() == d; });
        });
    // All drivers track before any lane is read below, so the lists hold positions of one and the
    // same step.
    for (const auto& d : drivers_)
        if (d->isActiveAndEnabled())
            d->track();
    for (int lane : usedLanes_)
        laneCars_[static_cast<std::size_t>(lane)].clear();
    usedLanes_.clear();
    for (const auto& d : drivers_) {
        if (!d->isActiveAndEnabled() || !d->isDriving())
            continue;
        const int lane = d->lane();
        if (lane < 0 || lane >= static_cast<int>(laneCars_.size()))
            continue;
        auto& list = laneCars_[static_cast<std::size_t>(lane)];
        // The first car on a lane records it, so each lane stands once in usedLanes_ and the next
        // step clears just those.
        if (list.empty())
            usedLanes_.push_back(lane);
        list.push_back({d.get(), d->laneDistance(), d->halfLength(), d->speed()});
    }
    for (int lane : usedLanes_) {
        auto& list = laneCars_[static_cast<std::size_t>(lane)];
        std::sort(list.begin(), list.end(), [](const LaneCar& a, const LaneCar& b) {
            // The serial settles ties, as std::sort keeps no order among equals: two cars both at
            // 12.0 with serials 3 and 7 come out as 3, 7 in each run.
            return a.distance < b.distance || (a.distance == b.distance && a.driver->serial() < b.driver->serial());
        });
    }
    collectUsers(dt);
}

void TrafficSystem::collectUsers(float dt) {
    users_.clear();
    // A zero step length gives zero velocities instead of a division by zero.
    const float inv = dt > 0.0f ? 1.0f / dt : 0.0f;
    for (Live& l : live_) {
        AICleanup* ai = l.ai.get();
        GameObject* root = ai ? ai->aiRoot() : nullptr;
        if (!root || !root->activeInHierarchy())
            continue;
        const Vec3 p = root->transform().position();
        const std::uint64_t steps = refreshedStep_ - l.lastStep;
        // A root skipped while inactive may have several steps behind it, so the move is averaged
        // over them: 0.3 m in 3 steps of 0.02 s is 0.3 * 50 / 3 = 5 m/s. The first sighting sets
        // only the starting point.
        if (l.seen && steps > 0)
            l.velocity = (p - l.lastPosition) * (inv / static_cast<float>(steps));
        l.velocity.y = 0.0f;
        l.lastPosition = p;
        l.lastStep = refreshedStep_;
        l.seen = true;
        // Vehicles get their velocity above too, for speedOf(), but enter the users by the car
        // loops below.
        if (ai->kind == TrafficKind::Pedestrian)
            users_.push_back({RoadUserKind::Pedestrian, p, l.velocity, 0.35f, root});
    }
    // The player on foot. A player seated in a car moves with it and stands for it too.
    if (!player_ && (refreshedStep_ % kCarListSteps == 0 || !carsListed_))
        player_ = engine_.findWithTag("Player");
    if (GameObject* p = player_.get(); p && p->activeInHierarchy()) {
        const Vec3 at = p->transform().position();
        const Vec3 v = (at - playerLast_) * inv;
        playerLast_ = at;
        // A jump is not a speed: 5 m in one 0.02 s step would be 250 m/s and is passed on as
        // standing still. This also covers the first step, measured from the origin.
        users_.push_back({RoadUserKind::Player, at, glm::length(v) < 60.0f ? Vec3(v.x, 0.0f, v.z) : Vec3(0.0f),
                          0.35f, p});
    }
    // Vehicles that are not (or no longer) driven by the traffic.
    if (!carsListed_ || refreshedStep_ - carsListedStep_ >= kCarListSteps) {
        carsListed_ = true;
        carsListedStep_ = refreshedStep_;
        otherCars_.clear();
        for (CarController* c : engine_.findObjectsOfType<CarController>()) {
            const TrafficDriver* d = c->gameObject().getComponent<TrafficDriver>();
            // Cars with an enabled driver are left out here, since the lanes or the last loop
            // below account for them.
            if (!d || !d->isActiveAndEnabled())
                otherCars_.push_back(c);
        }
    }
    auto addCar = [&](const CarController& c, const void* who, float radius) {
        const Rigidbody* body = c.rigidbody();
        const Vec3 v = body ? body->velocity() : Vec3(0.0f);
        users_.push_back({RoadUserKind::Vehicle, c.transform().position(), {v.x, 0.0f, v.z}, radius, who});
    };
    // The list can be up to kCarListSteps old, so a car may have gone or been switched off since.
    for (const auto& c : otherCars_)
        if (c && c->gameObject().activeInHierarchy())
            addCar(*c, c.get(), 2.2f);
    // refresh() leaves drivers that are enabled but not driving out of the lane lists; they are
    // added here so that others still see their cars.
    for (const auto& d : drivers_)
        if (d->isActiveAndEnabled() && !d->isDriving())
            if (const CarController* c = d->gameObject().getComponent<CarController>())
                addCar(*c, c, d->halfLength());
}

} // namespace engine
