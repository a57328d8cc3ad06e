// The AI driver of a vehicle: it drives to a point, follows a path of points, flees from a
// point or stops, by setting the same throttle, steering and handbrake inputs a player gives
// the CarController on its object. The traffic kit and the chases build on it.
//
//   - Steering looks ahead along the path (farther the faster it goes) and turns the wheels
//     towards that point.
//   - Speed is the lowest of: the target's speed limit (per command, or per waypoint), what
//     lets it stop at the end of the path, what the coming corners allow, and what keeps a gap
//     to something in front (a car, a wall, a person) when `avoidObstacles` is set.
//   - A driver that has not moved for a while although it wants to backs up a little, turning
//     the other way, and tries again.
//   - It drives only while the car's status is AIDriving. A command sets that status, unless
//     the player drives the car (the command is then refused with a log line).
//   - Removing or disabling the driver stops the AI: the car is left empty with its engine
//     running (VehicleStatus::EmptyEngineRunning) and rolls to rest.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/vehicle/vehicle_status.h"

#include <limits>
#include <vector>

namespace engine {

class CarController;
class GameObject;
class Transform;

struct DriveWaypoint {
    Vec3 position{0.0f};
    float speedLimit = 0.0f; // m/s on the way to this point; 0: the command's or the driver's
};

enum class AIDriveMode { Idle = 0, DriveTo = 1, FollowPath = 2, Flee = 3, Stopping = 4 };

class AIDriver final : public Behaviour {
public:
    float speedLimit = 14.0f;        // m/s when a command names none (about 50 km/h)
    float arriveDistance = 3.0f;     // a point counts as reached this close
    float minLookAhead = 5.0f;       // metres along the path it steers towards
    float lookAheadTime = 0.45f;     // plus this many seconds of its speed
    float comfortBraking = 5.0f;     // m/s² it plans to slow down with
    float cornerAcceleration = 5.5f; // m/s² sideways it takes corners at
    bool avoidObstacles = true;
    float obstacleRange = 30.0f;
    // Default, Player, Enemy, Vehicle and Pedestrian: what it keeps a gap to.
    int obstacleMask = (1 << 0) | (1 << 8) | (1 << 9) | (1 << 11) | (1 << 14);
    float followGap = 3.0f;     // metres kept to what is in front, nose to it
    float fleeDistance = 80.0f; // it flees until this far from the point; 0: for ever
    bool loopPath = false;      // a path's end leads back to its start
    Event arrived;              // raised once when a point or a path's end is reached

    // Commands; a speed limit of 0 means the driver's own `speedLimit`.
    void driveTo(Vec3 point, float limit = 0.0f);
    void followPath(const std::vector<Vec3>& points, float limit = 0.0f);
    void followWaypoints(std::vector<DriveWaypoint> path);
    // Extends the present path without starting it over (the traffic kit adds lanes).
    void appendWaypoints(const std::vector<DriveWaypoint>& more);
    void fleeFrom(Vec3 point, float limit = 0.0f);
    void stop();
    // A cap on the speed it aims for, from whoever drives it along (the traffic kit's gaps, stop
    // lines and people on the road), m/s; it counts as slowing for something in front while
    // the cap holds it back. Infinite (the default) for none; negative or NaN means 0.
    void setSpeedCap(float cap);
    float speedCap() const { return rt_.speedCap; }
    // For authored events: drive to an object, or along the children of one in their order.
    void driveToTransform(Transform* target);
    void followPathOf(GameObject* parent);

    AIDriveMode mode() const { return rt_.mode; }
    bool hasArrived() const { return rt_.arrived; }
    const std::vector<DriveWaypoint>& path() const { return rt_.path; }
    int waypointIndex() const { return rt_.index; }
    int remainingWaypoints() const;
    float desiredSpeed() const { return rt_.desired; }
    bool isBlocked() const { return rt_.blocked; } // slowing for something in front
    CarController* car() const { return rt_.car.get(); }
    // The car's status, as the kill components set it through the driver.
    VehicleStatus status() const;
    void setStatus(VehicleStatus s);

    void awake() override;
    void onDisable() override;
    void fixedUpdate() override;

private:
    bool takeControl(const char* what);
    void drive(float dt);
    Vec3 lookAheadPoint(Vec3 from, float distance) const;
    float pathSpeed(Vec3 from, float v) const;
    float obstacleSpeed(Vec3 from, Vec3 forward, float steerDegrees);
    float noseDistance();
    float limitOf(int waypoint) const;

    struct Runtime {
        Ref<CarController> car;
        AIDriveMode mode = AIDriveMode::Idle;
        std::vector<DriveWaypoint> path;
        Vec3 start{0.0f}; // where the first leg starts
        int index = 0;
        float commandLimit = 0.0f;
        Vec3 fleeFrom{0.0f};
        bool arrived = false;
        float desired = 0.0f;
        bool blocked = false;
        float stuckTimer = 0.0f;
        float reverseTimer = 0.0f;
        float reverseSteer = 0.0f;
        float nose = -1.0f;
        float speedCap = std::numeric_limits<float>::infinity();
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
