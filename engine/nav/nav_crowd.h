// Agents moving on a NavMesh, simulated together on Detour's crowd (paths, steering,
// avoidance of each other). An agent plans a path to its destination, slows down to stop at
// its stopping distance, turns at its angular speed, and can be stopped, resumed, warped or
// pushed to a new position by whoever moves the character it belongs to.
// Depends on engine/math and the NavMesh it is built on; Detour types stay in the .cpp.
#pragma once

#include "engine/nav/nav_mesh.h"

#include <memory>
#include <vector>

namespace engine {

using NavAgentId = int;
constexpr NavAgentId kNoNavAgent = -1;

struct NavAgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;
    float angularSpeed = 120.0f; // degrees per second
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    bool autoBraking = true; // slow down so as to stop at the stopping distance
    int areaMask = kNavAllAreas;
};

class NavCrowd {
public:
    // The mesh must outlive the crowd. When the mesh is rebuilt or reloaded, the crowd notices
    // on its next call and places its agents again on the new mesh, keeping their ids.
    explicit NavCrowd(const NavMesh& mesh, int initialCapacity = 128);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Adds an agent at the mesh point nearest to position. An agent too far from the mesh
    // stays where it is and is off the mesh until it is warped onto it.
    NavAgentId addAgent(Vec3 position, const NavAgentParams& params);
    void removeAgent(NavAgentId id);
    bool contains(NavAgentId id) const;
    int agentCount() const;

    void setParams(NavAgentId id, const NavAgentParams& params);
    NavAgentParams params(NavAgentId id) const;

    // Plans a path to the mesh point nearest to destination (the nearest reachable point
    // when it cannot be reached). False when the agent is off the mesh or none of its areas
    // exists on the mesh.
    bool setDestination(NavAgentId id, Vec3 destination);
    Vec3 destination(NavAgentId id) const;
    void resetPath(NavAgentId id);
    // A stopped agent keeps its path and brakes to a halt; resuming continues the path.
    void setStopped(NavAgentId id, bool stopped);
    bool isStopped(NavAgentId id) const;
    // Moves the agent to the mesh point nearest to position at once, keeping its destination.
    // False (and nothing changes) when position is not near the mesh.
    bool warp(NavAgentId id, Vec3 position);

    // The simulated position. Setting it slides the agent along the mesh surface towards the
    // point (it cannot leave the mesh); the value read back is where it ended up.
    Vec3 nextPosition(NavAgentId id) const;
    void setNextPosition(NavAgentId id, Vec3 position);
    // The agent's heading, turned towards its desired direction at its angular speed.
    Quat rotation(NavAgentId id) const;
    void setRotation(NavAgentId id, const Quat& rotation);

    Vec3 velocity(NavAgentId id) const;
    Vec3 desiredVelocity(NavAgentId id) const;
    // Along the path to its end; 0 without a destination, infinity while it is not known.
    float remainingDistance(NavAgentId id) const;
    // remainingDistance(id) > distance, without walking the whole path when the straight line
    // to its end is already longer (a path is never shorter than that line).
    bool remainingDistanceExceeds(NavAgentId id, float distance) const;
    bool pathPending(NavAgentId id) const;
    bool hasPath(NavAgentId id) const;
    NavPathStatus pathStatus(NavAgentId id) const;
    bool isOnNavMesh(NavAgentId id) const;
    // The agent's position followed by the corners of its path to the end.
    std::vector<Vec3> pathCorners(NavAgentId id) const;
    Vec3 steeringTarget(NavAgentId id) const;

    void update(float deltaTime);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
