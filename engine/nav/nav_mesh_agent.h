// NavMeshAgent: a character's navigation agent on the navigation subsystem's crowd. It plans
// a path to its destination and steers along it. With updatePosition on it moves its object
// (and follows when something else moves the object); with it off it only plans, and the
// character moves itself, telling the agent where it went through nextPosition. With
// updateRotation off it never turns its object.
#pragma once

#include "engine/core/component.h"
#include "engine/nav/nav_crowd.h"

#include <vector>

namespace engine {

class NavSystem;

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

class NavMeshAgent : public Behaviour {
public:
    float speed = 3.5f;
    float angularSpeed = 120.0f; // degrees per second
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    bool autoBraking = true;
    int areaMask = kNavAllAreas;
    bool updatePosition = true;
    bool updateRotation = true;

    NavMeshAgent() = default;
    // Copies the authored settings only (instantiating a template), never the crowd agent.
    NavMeshAgent& operator=(const NavMeshAgent& other);

    // Plans a path to the mesh point nearest to target; false when the agent is not on the
    // mesh (it is disabled, or too far from it).
    bool setDestination(Vec3 target);
    Vec3 destination() const;
    void assignDestination(Vec3 target) { setDestination(target); }
    void resetPath();
    bool isStopped() const;
    void setIsStopped(bool stopped);
    // Moves the agent (and, with updatePosition, its object) to the mesh point nearest to
    // position; false when position is not near the mesh.
    bool warp(Vec3 position);

    float remainingDistance() const;
    // remainingDistance() > distance, cheaply while the path's end is farther than that.
    bool remainingDistanceExceeds(float distance) const;
    bool pathPending() const;
    bool hasPath() const;
    NavMeshPathStatus pathStatus() const;
    Vec3 velocity() const;
    Vec3 desiredVelocity() const;
    Vec3 nextPosition() const;
    void setNextPosition(Vec3 position);
    Vec3 steeringTarget() const;
    // The agent's position followed by the corners of its path.
    std::vector<Vec3> pathCorners() const;
    bool isOnNavMesh() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavSystem;
    NavAgentParams params() const;
    // Around the crowd's step: take over what others changed, then move the object.
    void beforeStep();
    void afterStep();
    void writePosition(Vec3 position);
    bool warnOffMesh(const char* what) const;

    NavSystem* system_ = nullptr;
    NavAgentId id_ = kNoNavAgent;
    NavAgentParams pushed_;
    Vec3 written_{0.0f};
    bool hasWritten_ = false;
    Quat givenRotation_ = kIdentity;
    bool stopped_ = false;
    mutable bool warned_ = false;
};

} // namespace engine
