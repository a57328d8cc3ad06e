// The traffic kit of an engine: AI traffic on the lanes of the city, pedestrians on its
// pavements, and the live counters.
//
//   - AICleanup (ai_cleanup.h) on each AI's root: what the counters count (see there).
//   - TrafficDriver (traffic_driver.h) on a traffic car or motorbike, over the vehicle kit's
//     AIDriver: lanes at their speed limits, turns by the intersection's rules, gaps, people and
//     the player on the road, getting unstuck.
//   - TrafficSpawner (traffic_spawner.h): the switches, the limits per district, spawning out of
//     the camera's view around the player and removing far ones.
//   - TrafficSystem (here): the registry of live AIs and the shared picture of the roads the
//     drivers read: which car is where on which lane, who is inside each intersection, and the
//     people, the player and the other vehicles on the road.
//
// What it guarantees:
//   - liveCount(kind) is the number of registered AICleanup components of that kind; each
//     registers once when it wakes and unregisters once, when its root goes (however it went).
//   - The picture of the roads is brought up to date once per physics step, before the first
//     driver of the step reads it, so every driver of a step sees the same picture and a run
//     repeats exactly.
//   - The traffic draws its chances (turns, spawn spots, models, looks, wander targets) from a
//     stream of its own, seeded from the run's seed: a run repeats exactly, and the traffic
//     leaves the sequence of the rest of the game's randomness as it would be without it.
//   - The lanes are those set with setLaneGraph (tests, levels with hand-made lanes) or else the
//     current city's (CityBuilder::current); the light cycle counts from when they were taken.
//
// Module dependencies: engine/core, engine/reflect, engine/math, engine/physics, engine/nav,
// engine/vehicle, engine/city (lanes, districts, spawn points), engine/camera (the view),
// engine/scene (copies of templates).
#pragma once

#include "engine/city/lane_graph.h"
#include "engine/core/engine.h"
#include "engine/traffic/ai_cleanup.h"
#include "engine/traffic/lane_tracks.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {

class CarController;
class TrafficDriver;
struct CityLayout;

// Someone on the road a driver may have to stop for.
enum class RoadUserKind { Pedestrian, Player, Vehicle };
struct RoadUser {
    RoadUserKind kind = RoadUserKind::Pedestrian;
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};
    float radius = 0.35f;
    const void* who = nullptr;
};

// A traffic car on a lane, as the last picture of the roads has it.
struct LaneCar {
    TrafficDriver* driver = nullptr;
    float distance = 0.0f; // along the lane, of the car's centre
    float halfLength = 2.0f;
    float speed = 0.0f;
};

class TrafficSystem final : public Subsystem {
public:
    explicit TrafficSystem(Engine& engine);

    // The traffic's own randomness.
    Random& random() { return random_; }

    // The live AIs.
    void registerAI(AICleanup& ai);
    void unregisterAI(AICleanup& ai); // once; later calls do nothing
    int liveCount(TrafficKind kind) const;
    int liveVehicles() const { return liveCount(TrafficKind::Vehicle); }
    int livePedestrians() const { return liveCount(TrafficKind::Pedestrian); }
    // The registered AIs, in the order they registered.
    std::vector<AICleanup*> liveAIs() const;
    // How fast an AI's root moved on the ground over the last physics step (of the last picture
    // of the roads), m/s; 0 for one not registered.
    float speedOf(const AICleanup& ai) const;

    // Lanes.
    void setLaneGraph(LaneGraph graph);
    void clearLaneGraph();
    const LaneGraph* lanes();
    const LaneTracks& tracks();
    const CityLayout* city();
    float clock() const;
    LightState light(int lane);

    // Drivers and the picture of the roads.
    void addDriver(TrafficDriver& driver);
    void removeDriver(TrafficDriver& driver);
    void refresh();
    const std::vector<LaneCar>& carsOn(int lane) const;
    const std::vector<RoadUser>& roadUsers() const { return users_; }
    const std::vector<TrafficDriver*>& occupants(int intersection) const;
    void enterIntersection(int intersection, TrafficDriver& driver);
    void leaveIntersection(int intersection, TrafficDriver& driver);
    const std::vector<Ref<TrafficDriver>>& drivers() const { return drivers_; }

    // Whether a point can be seen by the main camera (inside its view, nearer than its far plane).
    bool inView(Vec3 point) const;
    // A car put right (removed out of view) because it was stuck, off the road or on its roof.
    void countRecovery() { ++recoveries_; }
    int nextSerial() { return ++serials_; }
    int recoveries() const { return recoveries_; }

    void endOfFrame() override;
    void shutdown() override;

private:
    struct Live {
        Ref<AICleanup> ai;
        TrafficKind kind = TrafficKind::Vehicle;
        Vec3 lastPosition{0.0f};
        std::uint64_t lastStep = 0;
        Vec3 velocity{0.0f};
        bool seen = false;
    };
    void takeLanes(const LaneGraph* graph);
    void collectUsers(float dt);

    Engine& engine_;
    Random random_;
    std::vector<Live> live_;
    std::unique_ptr<LaneGraph> ownGraph_;
    const LaneGraph* graph_ = nullptr; // the one the tracks were built from
    const CityLayout* city_ = nullptr;
    double cityCheckedAt_ = -1e9;
    LaneTracks tracks_;
    double clockStart_ = 0.0;
    std::vector<Ref<TrafficDriver>> drivers_;
    std::vector<std::vector<LaneCar>> laneCars_;
    std::vector<int> usedLanes_;
    std::vector<std::vector<TrafficDriver*>> occupants_;
    std::vector<RoadUser> users_;
    std::vector<Ref<CarController>> otherCars_;
    Ref<GameObject> player_;
    Vec3 playerLast_{0.0f};
    std::uint64_t refreshedStep_ = ~0ull;
    std::uint64_t carsListedStep_ = 0;
    bool carsListed_ = false;
    int recoveries_ = 0;
    int serials_ = 0;
};

} // namespace engine
