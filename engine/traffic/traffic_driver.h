// TrafficDriver: a traffic car (or a motorbike with its rider) driving the lanes of the city on
// the vehicle kit's AIDriver, which steers and works the pedals; this decides where it goes and
// how fast it may.
//
//   - It keeps to its lane's centre line at the lane's speed limit (times its `speedFactor`),
//     and at the end of each street lane picks one of the turns the lane allows, at random.
//   - It enters an intersection only when the rule at its stop line lets it: on red it waits,
//     on amber it stops if it can do so comfortably; at a stop sign it comes to rest first; it
//     gives way to cars that have priority (the road that runs through over a side street, a
//     straight or right-turning car over a left-turning one, otherwise the one that came to its
//     line first), never takes a turn whose path a car inside the junction is on, and never
//     enters when there is no room for it beyond.
//   - It keeps `followGap` to the car ahead on its way (also to one on another lane that is on
//     its way all the same, such as a car taking another turn out of the same lane), and stops
//     for people, the player and other vehicles on its lane or about to step onto it.
//   - It gets unstuck: the AIDriver backs off when it cannot get on; a car that is off the road,
//     on its roof or makes no progress without a reason for `stuckSeconds` is removed when it
//     cannot be seen (the spawner makes a new one), and tried again later when it can.
//   - It stops deciding (and the car is left to the vehicle kit) once the car is no longer
//     AI-driven: the player took it, a kill set it empty, a motorbike lost its rider. While it
//     drives, the car's get-in volume is switched off (an AI-driven car cannot be entered);
//     it comes back on once the car is left empty.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {

class AIDriver;
class CarController;
class GameObject;
class Motorbike;
class TrafficSystem;
struct Lane;

// Why a traffic car is holding back, for the debug overlay and tests.
enum class TrafficWait { None = 0, Line = 1, Car = 2, Person = 3, Vehicle = 4 };

class TrafficDriver final : public Behaviour {
public:
    float speedFactor = 1.0f; // share of the lanes' speed limits it drives at
    float followGap = 3.0f;   // metres to the car ahead at rest, bumper to bumper
    float personGap = 2.5f;   // metres it stops short of someone on the road
    float braking = 4.5f;     // m/s² it plans its stops with
    float stuckSeconds = 20.0f;
    // Where it starts: a street lane and the distance along it (the spawner sets these); a lane
    // of -1 takes the nearest street lane.
    int startLane = -1;
    float startDistance = 0.0f;

    TrafficDriver& operator=(const TrafficDriver& other);

    // The lane it is on and how far along it, the turn it means to take at the end of its
    // street lane (-1: none chosen or none to take), and what it is waiting for.
    int lane() const { return route_.empty() ? -1 : route_.front(); }
    float laneDistance() const { return distance_; }
    int plannedTurn() const { return planned_; }
    bool committed() const { return route_.size() > 1; }
    TrafficWait waiting() const { return wait_; }
    bool isDriving() const { return driving_; }
    float speed() const { return speed_; }
    float halfLength() const { return halfLength_; }
    float halfWidth() const { return halfWidth_; }
    // Takes this turn at the end of the street lane it is on (a mission leading a car, tests):
    // false when the lane does not lead into it or the car has already taken its turn.
    bool chooseTurn(int turn);
    // How far it is from the centre line of its lane.
    float laneOffset() const { return offset_; }
    // Seconds since it first came near its stop line on this lane (-1: not there).
    double arrivedAt() const { return arrivedAt_; }
    // The order in which the traffic's cars were made: who goes first between equals.
    int serial() const { return serial_; }

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;

private:
    friend class TrafficSystem;
    // Where along its route the car is now (the system calls this once per step).
    void track();
    bool ready();
    void begin();
    void setDriving(bool on);
    void plan(const Lane& lane);
    bool mayEnter(const Lane& from, int turn);
    void commit(int turn);
    float turnCap();
    float leaderCap();
    // Where a point lies along the lanes of its way within range: how far ahead of this car's
    // centre, how far to the side, and the way the lane runs there.
    bool alongRoute(Vec3 p, float range, float& along, float& side, Vec3& dir) const;
    float roadUserCap();
    void watchProgress(float dt, float cap);
    void recover();
    void releaseIntersection();
    float priority(const Lane& from, int turn) const;
    float capBehind(float gap, float otherSpeed, float keep) const;
    float holdDistance(int lane) const;

    TrafficSystem* system_ = nullptr;
    int serial_ = 0;
    Ref<AIDriver> ai_;
    Ref<CarController> car_;
    Ref<Motorbike> bike_;
    Ref<GameObject> getIn_;
    std::vector<int> route_; // the lanes it has waypoints for, the one it is on first
    float distance_ = 0.0f;  // along route_.front()
    float offset_ = 0.0f;
    float speed_ = 0.0f;
    int planned_ = -1;
    int occupying_ = -1; // the intersection it has entered
    int occupyingTurn_ = -1;
    double arrivedAt_ = -1.0;
    bool stoppedAtLine_ = false;
    TrafficWait wait_ = TrafficWait::None;
    bool begun_ = false;
    bool driving_ = false;
    float halfLength_ = 2.0f, halfWidth_ = 0.9f;
    float progressTimer_ = 0.0f, offRoadTimer_ = 0.0f, flippedTimer_ = 0.0f, waitTimer_ = 0.0f;
    float retryTimer_ = 0.0f;
    float odometer_ = 0.0f, lastOdometer_ = 0.0f;
};

} // namespace engine
