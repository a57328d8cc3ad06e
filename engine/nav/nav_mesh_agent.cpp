// NavMeshAgent: the component side of a crowd agent.
#include "engine/nav/nav_mesh_agent.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/nav/nav_system.h"
#include "engine/reflect/reflect.h"

namespace engine {

// Connects a component to its agent in the navigation crowd, which does the planning and steering.
// Enabling registers the component with the navigation subsystem. While system_ is set, requests
// and queries go to the crowd under id_; while it is null, queries return neutral answers and
// requests are refused, ignored or, for the stopped flag, only remembered. Around a crowd step,
// beforeStep hands over changed settings and outside moves, and afterStep writes the result back
// to the object. written_ and givenRotation_ carry what was last exchanged, so each side can tell
// its own changes from the other's.
KARVOSSA_REFLECT(NavMeshPathStatus) {
    reflect::Enum<NavMeshPathStatus>("NavMeshPathStatus",
                                     {{"PathComplete", 0}, {"PathPartial", 1}, {"PathInvalid", 2}});
}

// Fields are plain members, so a write to one reaches the crowd only at the next beforeStep, while
// a property setter runs at once. The destination property uses assignDestination because
// setDestination returns a bool.
KARVOSSA_REFLECT(NavMeshAgent) {
    reflect::Class<NavMeshAgent>("NavMeshAgent")
        .base<Behaviour>()
        .field("speed", &NavMeshAgent::speed)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("autoBraking", &NavMeshAgent::autoBraking)
        .field("areaMask", &NavMeshAgent::areaMask)
        .field("updatePosition", &NavMeshAgent::updatePosition)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .property("destination", &NavMeshAgent::destination, &NavMeshAgent::assignDestination)
        .property("isStopped", &NavMeshAgent::isStopped, &NavMeshAgent::setIsStopped)
        .property("nextPosition", &NavMeshAgent::nextPosition, &NavMeshAgent::setNextPosition)
        .property("remainingDistance", &NavMeshAgent::remainingDistance)
        .property("pathPending", &NavMeshAgent::pathPending)
        .property("hasPath", &NavMeshAgent::hasPath)
        .property("pathStatus", &NavMeshAgent::pathStatus)
        .property("velocity", &NavMeshAgent::velocity)
        .property("desiredVelocity", &NavMeshAgent::desiredVelocity)
        .property("steeringTarget", &NavMeshAgent::steeringTarget)
        .property("isOnNavMesh", &NavMeshAgent::isOnNavMesh)
        .op("SetDestination", &NavMeshAgent::setDestination)
        .op("Warp", &NavMeshAgent::warp)
        .op("ResetPath", &NavMeshAgent::resetPath);
}

// The stopped flag, the warning state and the record of the last written position also stay the
// target's own.
NavMeshAgent& NavMeshAgent::operator=(const NavMeshAgent& other) {
    Behaviour::operator=(other);
    speed = other.speed;
    angularSpeed = other.angularSpeed;
    acceleration = other.acceleration;
    stoppingDistance = other.stoppingDistance;
    radius = other.radius;
    height = other.height;
    autoBraking = other.autoBraking;
    areaMask = other.areaMask;
    updatePosition = other.updatePosition;
    updateRotation = other.updateRotation;
    return *this;
}

// updatePosition and updateRotation are left out because they are applied on this side, in
// beforeStep and afterStep.
NavAgentParams NavMeshAgent::params() const {
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = speed;
    p.angularSpeed = angularSpeed;
    p.acceleration = acceleration;
    p.stoppingDistance = stoppingDistance;
    p.autoBraking = autoBraking;
    p.areaMask = areaMask;
    return p;
}

void NavMeshAgent::onEnable() {
    gameObject().engine().subsystem<NavSystem>().addAgent(*this);
}

void NavMeshAgent::onDisable() {
    if (system_)
        system_->removeAgent(*this);
}

// Always returns false, so a refusing method can return the call itself. After one warning it
// stays silent until afterStep finds the agent on the mesh. The empty-mesh exit leaves warned_
// unset, so a later failure on a mesh with polygons is still reported.
bool NavMeshAgent::warnOffMesh(const char* what) const {
    // An empty mesh has been warned about once already; no line per agent and call then.
    if (warned_ || (system_ && system_->mesh().empty()))
        return false;
    warned_ = true;
    Log::warning("NavMeshAgent on '" + gameObject().path() + "': " + what +
                 " needs an enabled agent on the navigation mesh; the agent is " +
                 (system_ ? "too far from the mesh" : "disabled"));
    return false;
}

bool NavMeshAgent::setDestination(Vec3 target) {
    if (!system_)
        return warnOffMesh("SetDestination");
    // The result is dropped: the call is made for its effect alone, and before the crowd is asked.
    // The other queries and moves below keep the same order.
    system_->mesh();
    // This warning bypasses warned_, so it is logged on every such call.
    if (!isFinite(target)) {
        Log::warning("NavMeshAgent on '" + gameObject().path() +
                     "': SetDestination was given a non-finite point");
        return false;
    }
    // The warning runs only when the crowd refuses, and its false then becomes the result.
    return system_->crowd().setDestination(id_, target) || warnOffMesh("SetDestination");
}

Vec3 NavMeshAgent::destination() const {
    if (!system_)
        return transform().position();
    system_->mesh();
    return system_->crowd().destination(id_);
}

void NavMeshAgent::resetPath() {
    if (system_)
        system_->crowd().resetPath(id_);
}

bool NavMeshAgent::isStopped() const {
    return stopped_;
}

// The flag is stored even while there is no crowd agent, and isStopped reads this copy, not the
// crowd.
void NavMeshAgent::setIsStopped(bool stopped) {
    stopped_ = stopped;
    if (system_)
        system_->crowd().setStopped(id_, stopped);
}

bool NavMeshAgent::warp(Vec3 position) {
    if (!system_)
        return false;
    system_->mesh();
    if (!system_->crowd().warp(id_, position))
        return false;
    // The object goes where the crowd put the agent, which may differ from the requested point.
    if (updatePosition)
        writePosition(system_->crowd().nextPosition(id_));
    return true;
}

float NavMeshAgent::remainingDistance() const {
    if (!system_)
        return 0.0f;
    system_->mesh();
    return system_->crowd().remainingDistance(id_);
}

bool NavMeshAgent::remainingDistanceExceeds(float distance) const {
    // Same answer as comparing the 0 that remainingDistance gives here: a distance of 0 yields
    // false, -1 yields true.
    if (!system_)
        return 0.0f > distance;
    system_->mesh();
    return system_->crowd().remainingDistanceExceeds(id_, distance);
}

bool NavMeshAgent::pathPending() const {
    if (!system_)
        return false;
    system_->mesh();
    return system_->crowd().pathPending(id_);
}

bool NavMeshAgent::hasPath() const {
    if (!system_)
        return false;
    system_->mesh();
    return system_->crowd().hasPath(id_);
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    if (!system_)
        return NavMeshPathStatus::PathInvalid;
    system_->mesh();
    switch (system_->crowd().pathStatus(id_)) {
    case NavPathStatus::Complete:
        return NavMeshPathStatus::PathComplete;
    case NavPathStatus::Partial:
        return NavMeshPathStatus::PathPartial;
    case NavPathStatus::Invalid:
        break;
    }
    return NavMeshPathStatus::PathInvalid;
}

Vec3 NavMeshAgent::velocity() const {
    if (!system_)
        return Vec3(0.0f);
    system_->mesh();
    return system_->crowd().velocity(id_);
}

Vec3 NavMeshAgent::desiredVelocity() const {
    if (!system_)
        return Vec3(0.0f);
    system_->mesh();
    return system_->crowd().desiredVelocity(id_);
}

Vec3 NavMeshAgent::nextPosition() const {
    if (!system_)
        return transform().position();
    system_->mesh();
    return system_->crowd().nextPosition(id_);
}

void NavMeshAgent::setNextPosition(Vec3 position) {
    // A non-finite position is dropped without a warning, unlike in setDestination.
    if (!system_ || !isFinite(position))
        return;
    system_->mesh();
    system_->crowd().setNextPosition(id_, position);
    if (updatePosition)
        writePosition(system_->crowd().nextPosition(id_));
}

Vec3 NavMeshAgent::steeringTarget() const {
    if (!system_)
        return transform().position();
    system_->mesh();
    return system_->crowd().steeringTarget(id_);
}

std::vector<Vec3> NavMeshAgent::pathCorners() const {
    // One corner, not an empty list, so the first element is still the agent's position.
    if (!system_)
        return {transform().position()};
    system_->mesh();
    return system_->crowd().pathCorners(id_);
}

bool NavMeshAgent::isOnNavMesh() const {
    if (!system_)
        return false;
    system_->mesh();
    return system_->crowd().isOnNavMesh(id_);
}

// Needs a registered agent: system_ is used unchecked, here and in afterStep.
void NavMeshAgent::beforeStep() {
    NavCrowd& crowd = system_->crowd();
    const NavAgentParams p = params();
    // Settings are pushed only on a difference: raising speed from 3.5 to 5 causes one setParams,
    // and the next step finds pushed_ equal. A setting added to params() must also be compared
    // here, or changing it alone would go unnoticed.
    if (p.radius != pushed_.radius || p.height != pushed_.height || p.speed != pushed_.speed ||
        p.angularSpeed != pushed_.angularSpeed || p.acceleration != pushed_.acceleration ||
        p.stoppingDistance != pushed_.stoppingDistance || p.autoBraking != pushed_.autoBraking ||
        p.areaMask != pushed_.areaMask) {
        crowd.setParams(id_, p);
        pushed_ = p;
    }
    // Whoever moved or turned the object since our last write wins: the agent follows.
    if (updatePosition) {
        const Vec3 at = transform().position();
        // Before the first write there is nothing to compare with, so the object's position is
        // always handed over. Later, with written_ at (1, 0, 2), an object still there leaves the
        // agent alone, while one found at (5, 0, 2) pulls it along.
        if (!hasWritten_ || at != written_)
            crowd.setNextPosition(id_, at);
    }
    if (updateRotation) {
        crowd.setRotation(id_, transform().rotation());
        // Read back from the crowd, not the transform, so afterStep compares two crowd values and
        // any adjustment made on the way in does not pass for a turn.
        givenRotation_ = crowd.rotation(id_);
    }
}

void NavMeshAgent::afterStep() {
    NavCrowd& crowd = system_->crowd();
    if (updatePosition)
        writePosition(crowd.nextPosition(id_));
    // Only a turn is written: an object at rest is not touched (others watch for changes).
    if (updateRotation) {
        const Quat q = crowd.rotation(id_);
        if (q != givenRotation_)
            transform().setRotation(q);
    }
    // Back on the mesh, the agent may warn again the next time it leaves.
    if (warned_ && crowd.isOnNavMesh(id_))
        warned_ = false;
}

void NavMeshAgent::writePosition(Vec3 position) {
    if (transform().position() != position)
        transform().setPosition(position);
    // Read back because the transform may not return exactly what was set. beforeStep compares
    // exactly, so a rounding difference would look like an outside move.
    written_ = transform().position();
    hasWritten_ = true;
}

} // namespace engine
