// NavCrowd on Detour's dtCrowd. Detour plans and steers; on top of it we keep what Detour
// lacks: stopping distance and braking towards it, an exact arrival, stop/resume, warps,
// headings, path status, and surviving a rebuilt mesh.
#include "engine/nav/nav_crowd.h"

#include "engine/nav/nav_mesh_impl.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {
namespace {

// Ceiling for Detour's agent slots. The constructor clamps the first capacity into 1..4096, and
// addAgent doubles it from there, so 3000 grows to 4096 and not to 6000.
constexpr int kMaxCapacity = 4096;
// How many corners fullCorners asks for. A path with more corners comes back without its end flag,
// and remainingDistance then reports infinity.
constexpr int kFullCorners = 256;
// Detour drops a corner closer than this, so an agent this close to its end has arrived.
constexpr float kArrivalDistance = 0.02f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The update flags without obstacle avoidance. prepare uses them alone close to the end of a path
// and adds avoidance otherwise.
constexpr unsigned char kSteering =
    DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;

struct CrowdDeleter {
    void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float nonNegative(float v, float fallback) {
    return std::isfinite(v) && v >= 0.0f ? v : fallback;
}

// Replaces bad numbers one by one with the defaults, so a speed of -3 or NaN becomes the default
// speed while the other fields survive. Zero is accepted everywhere except for height, which must
// be positive. Fields not listed here, such as areaMask and autoBraking, pass through unchanged.
NavAgentParams sanitized(const NavAgentParams& p) {
    const NavAgentParams d;
    NavAgentParams s = p;
    s.radius = nonNegative(p.radius, d.radius);
    s.height = std::isfinite(p.height) && p.height > 0.0f ? p.height : d.height;
    s.speed = nonNegative(p.speed, d.speed);
    s.angularSpeed = nonNegative(p.angularSpeed, d.angularSpeed);
    s.acceleration = nonNegative(p.acceleration, d.acceleration);
    s.stoppingDistance = nonNegative(p.stoppingDistance, d.stoppingDistance);
    return s;
}

// True from the request until Detour has a path or gives up; VALID and FAILED both count as
// settled.
bool pending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Path length from the agent through the corners Detour found on its last update;
// infinity when the end of the path is not among them.
float cornerDistance(const dtCrowdAgent& ag) {
    // No corners are left when the agent is practically at its target, or just after place cleared
    // them, so the straight line stands in for the path.
    if (ag.ncorners == 0)
        return dtVdist(ag.npos, ag.corridor.getTarget());
    // Detour keeps just the next few corners, so on a long path the last one is a bend and not the
    // end. Infinity makes prepare skip braking and arrival for this step.
    if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
        return kInfinity;
    // Sums the legs: an agent at 0 with corners at 3 and 7 on a line gives 3 + 4 = 7.
    float d = dtVdist(ag.npos, &ag.cornerVerts[0]);
    for (int i = 1; i < ag.ncorners; ++i)
        d += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
    return d;
}

} // namespace

// Pairs our own agent records with a Detour crowd that can be thrown away. The records hold enough
// (parameters, position, destination) to fill a new crowd whenever the mesh revision changes. Code
// that touches Detour goes through live() first, then through find and onMesh, because the crowd
// or an agent's place on the mesh may be absent.
struct NavCrowd::Impl {
    struct Agent {
        bool used = false;
        // Not the NavAgentId, which is the slot in agents. It may change with each rebuild, and is
        // -1 while Detour holds no such agent.
        int index = -1; // Detour's agent index
        NavAgentParams params;
        Vec3 position{0.0f}; // kept for placing the agent again on a new mesh
        // The point as requested, not the mesh point it snapped to, so that a new mesh is searched
        // from the original and setDestination can recognise a repeated call.
        Vec3 destination{0.0f};
        bool hasDestination = false;
        bool destinationOffMesh = false;
        // Only brings the speed to zero in prepare; the path stays, so resuming needs no new
        // request.
        bool stopped = false;
        Quat rotation = kIdentity;
        NavPathStatus status = NavPathStatus::Complete;
    };

    // Held by reference: the mesh must outlive the crowd.
    const NavMesh& mesh;
    std::uint64_t revision = 0;
    // Null together with query when there is no mesh or setup failed, so a check of crowd covers
    // both.
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    DetourQueryPtr query;
    int capacity;
    float maxRadius = 1.0f;
    // Indexed by NavAgentId. Removed agents leave a free slot instead of being erased, which keeps
    // the other ids valid; addAgent may hand a freed id out again.
    std::vector<Agent> agents;
    std::vector<int> filterMasks; // crowd filter index → area mask

    Impl(const NavMesh& m, int initialCapacity)
        : mesh(m), capacity(std::clamp(initialCapacity, 1, kMaxCapacity)) {
        rebuild();
    }

    // (Re)creates the Detour crowd on the current mesh and places every agent on it again.
    void rebuild() {
        // Recorded before anything can fail, so a failed build is not repeated on every call but
        // waits for the next mesh revision.
        revision = mesh.revision();
        const NavMesh::Impl& m = mesh.impl();
        // At least 1, otherwise twice the mesh's agent radius: 0.3 gives 1, 0.8 gives 1.6. It also
        // sets the size of the search box in placementExtents.
        maxRadius = std::max(1.0f, m.settings.agentRadius * 2.0f);
        crowd.reset(dtAllocCrowd());
        query.reset(dtAllocNavMeshQuery());
        // The mesh test must come first, since the later calls use the mesh. On failure the agents
        // keep their records and are placed again by a later rebuild; their indices are cleared
        // because they belonged to the old crowd.
        if (!m.mesh || !crowd || !query || !crowd->init(capacity, maxRadius, m.mesh.get()) ||
            dtStatusFailed(query->init(m.mesh.get(), kNavQueryNodes))) {
            crowd.reset();
            query.reset();
            for (Agent& a : agents)
                a.index = -1;
            return;
        }
        // Takes Detour's preset 0, changes four values and writes it back. detourParams selects
        // type 0 for every agent, so this governs all avoidance.
        dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
        avoidance.velBias = 0.5f;
        avoidance.adaptiveDivs = 5;
        avoidance.adaptiveRings = 2;
        avoidance.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &avoidance);
        // Filter 0 is all areas: the stand-in when agents use more masks than Detour has filters.
        std::vector<int> masks = std::move(filterMasks);
        // Reached on the first build, which gives filter 0 to all areas. Later rebuilds carry the
        // old list over with that entry still in front.
        if (masks.empty())
            masks.push_back(kNavAllAreas);
        // A moved-from vector has no guaranteed content, and filterIndex below appends to this
        // one. Registering the masks in their old order gives each the same index in the new
        // crowd.
        filterMasks.clear();
        for (int mask : masks)
            filterIndex(mask);
        for (Agent& a : agents) {
            if (!a.used)
                continue;
            // Asked for after the masks are registered, because it looks up the filter index.
            const dtCrowdAgentParams params = detourParams(a);
            a.index = crowd->addAgent(dtv(a.position), &params);
            // The old corridor went with the old crowd, so the path has to be requested anew.
            if (a.index >= 0 && a.hasDestination)
                requestTarget(a, a.destination);
        }
    }

    // Brings the crowd up to date with the mesh. A rebuild changes the records in place and does
    // not resize agents, so record pointers survive it, but dtCrowdAgent pointers fetched earlier
    // do not.
    Impl& live() {
        if (revision != mesh.revision())
            rebuild();
        return *this;
    }

    // Finds or registers the Detour filter for an area mask. With masks {all, 5}, asking for 5
    // returns 1 and asking for 9 appends it as 2. Once the table is full, a new mask gets 0, which
    // ignores the agent's area limits. Entries are not released when agents leave.
    int filterIndex(int mask) {
        for (std::size_t i = 0; i < filterMasks.size(); ++i)
            if (filterMasks[i] == mask)
                return static_cast<int>(i);
        if (filterMasks.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE)
            return 0;
        filterMasks.push_back(mask);
        const int index = static_cast<int>(filterMasks.size() - 1);
        if (crowd)
            *crowd->getEditableFilter(index) = navFilter(mask);
        return index;
    }

    // Translates our parameters for Detour and may register a new filter on the way. Both ranges
    // grow with the radius but have a floor: radius 0.5 gives 6 and 15, radius 0 gives 0.5 and 5.
    // The speed and flags set here last until prepare overwrites them at the next step.
    dtCrowdAgentParams detourParams(const Agent& a) {
        dtCrowdAgentParams p{};
        p.radius = a.params.radius;
        p.height = a.params.height;
        p.maxAcceleration = a.params.acceleration;
        p.maxSpeed = a.params.speed;
        p.collisionQueryRange = std::max(a.params.radius * 12.0f, 0.5f);
        p.pathOptimizationRange = std::max(a.params.radius * 30.0f, 5.0f);
        p.separationWeight = 0.0f;
        p.updateFlags = kSteering | DT_CROWD_OBSTACLE_AVOIDANCE;
        p.obstacleAvoidanceType = 0;
        p.queryFilterType = static_cast<unsigned char>(filterIndex(a.params.areaMask));
        return p;
    }

    const Agent* find(NavAgentId id) const {
        if (id < 0 || id >= static_cast<int>(agents.size()) || !agents[static_cast<std::size_t>(id)].used)
            return nullptr;
        return &agents[static_cast<std::size_t>(id)];
    }
    Agent* find(NavAgentId id) { return const_cast<Agent*>(std::as_const(*this).find(id)); }

    // Also returns agents that Detour holds but could not put on the mesh; place needs those. Use
    // onMesh where a valid corridor is required.
    dtCrowdAgent* detour(const Agent& a) const {
        if (!crowd || a.index < 0)
            return nullptr;
        dtCrowdAgent* ag = crowd->getEditableAgent(a.index);
        return ag && ag->active ? ag : nullptr;
    }
    dtCrowdAgent* onMesh(const Agent& a) const {
        dtCrowdAgent* ag = detour(a);
        return ag && ag->state != DT_CROWDAGENT_STATE_INVALID ? ag : nullptr;
    }

    // Half extents of the search box, in the same proportions dtCrowd uses when it adds an agent:
    // a maxRadius of 1 gives 2, 1.5, 2.
    Vec3 placementExtents() const { return Vec3(maxRadius * 2.0f, maxRadius * 1.5f, maxRadius * 2.0f); }

    // Snaps the destination to the mesh and asks Detour for a path, which later updates compute.
    // Both early failures leave an earlier destination and its path untouched.
    bool requestTarget(Agent& a, Vec3 destination) {
        dtCrowdAgent* ag = onMesh(a);
        if (!ag) {
            a.status = NavPathStatus::Invalid;
            return false;
        }
        const dtQueryFilter* filter = crowd->getFilter(ag->params.queryFilterType);
        Vec3 nearest;
        const dtPolyRef ref = findNearestPolyWidening(*query, *filter, destination, placementExtents(),
                                                      mesh.impl().bounds, nearest);
        if (!ref) {
            a.status = NavPathStatus::Invalid;
            return false;
        }
        a.destination = destination;
        a.hasDestination = true;
        // Remembers that the snapped point is not close enough to the request, so that finish
        // reports Partial even when the path reaches that point.
        a.destinationOffMesh = !nearEnough(mesh.impl().settings, destination, nearest);
        return crowd->requestMoveTarget(a.index, ref, dtv(nearest));
    }

    // Places a Detour agent at a mesh point, as Detour does when it adds one.
    bool place(Agent& a, Vec3 position) {
        // detour and not onMesh: an agent in the invalid state is one that this must be able to
        // bring back.
        dtCrowdAgent* ag = detour(a);
        if (!ag)
            return false;
        const dtQueryFilter* filter = crowd->getFilter(ag->params.queryFilterType);
        dtPolyRef ref = 0;
        Vec3 nearest;
        if (dtStatusFailed(
                query->findNearestPoly(dtv(position), dtv(placementExtents()), filter, &ref, dtv(nearest))) ||
            !ref)
            return false;
        // Shrinks the corridor to the single polygon found. The neighbours, corners and velocities
        // below belong to the old place and would steer the agent wrongly if they stayed.
        ag->corridor.reset(ref, dtv(nearest));
        ag->boundary.reset();
        ag->partial = false;
        ag->topologyOptTime = 0.0f;
        ag->targetReplanTime = 0.0f;
        ag->nneis = 0;
        ag->ncorners = 0;
        ag->desiredSpeed = 0.0f;
        dtVset(ag->dvel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
        dtVset(ag->vel, 0, 0, 0);
        dtVcopy(ag->npos, dtv(nearest));
        // Must precede requestTarget, which refuses agents that onMesh does not return.
        ag->state = DT_CROWDAGENT_STATE_WALKING;
        a.position = nearest;
        // The reset corridor has lost the path, so it is planned again from the new place.
        if (a.hasDestination)
            requestTarget(a, a.destination);
        return true;
    }

    // Before Detour steps: choose each agent's speed for this step. Detour slows an agent
    // linearly over the last two radii of its path; we want braking at the agent's own
    // acceleration that ends at the stopping distance, so near the end we scale Detour's speed
    // back up and leave avoidance out (its velocity samples scale with that speed).
    void prepare(Agent& a, dtCrowdAgent& ag, float dt) {
        float speed = a.params.speed;
        unsigned char flags = kSteering | DT_CROWD_OBSTACLE_AVOIDANCE;
        // A pending request counts too, so an agent being replanned still brakes by the distance
        // known so far.
        const bool following = ag.targetState == DT_CROWDAGENT_TARGET_VALID || pending(ag);
        if (a.stopped) {
            speed = 0.0f;
        } else if (following && a.hasDestination) {
            const float d = cornerDistance(ag);
            const float stopping = a.params.stoppingDistance;
            if (d <= stopping) {
                speed = 0.0f;
            } else if (std::isfinite(d)) {
                // The speed from which constant braking covers the rest exactly, v = sqrt(2·a·s).
                // With acceleration 8 and stopping distance 1, a path of 5 allows sqrt(2·8·4) = 8,
                // and one of 1.25 allows 2.
                if (a.params.autoBraking)
                    speed = std::min(speed, std::sqrt(2.0f * a.params.acceleration * (d - stopping)));
                // Without a real stopping distance, an agent that would reach the end within this
                // step is put there directly. At speed 3 and a step of 0.02 s that is the last
                // 0.06; slower agents use kArrivalDistance.
                if (ag.targetState == DT_CROWDAGENT_TARGET_VALID && stopping < kArrivalDistance &&
                    d <= std::max(speed * dt, kArrivalDistance)) {
                    arrive(a, ag);
                    speed = 0.0f;
                } else {
                    const float slowDown = ag.params.radius * 2.0f;
                    const float toEnd = dtVdist2D(ag.npos, ag.corridor.getTarget());
                    if (toEnd < slowDown) {
                        // Undoes Detour's own slowdown. With radius 0.5 the slowdown starts at 1,
                        // so 0.25 before the end Detour multiplies by 0.25 and this by 4, leaving
                        // the speed chosen above. The floor of 1e-3 keeps the division finite.
                        speed *= slowDown / std::max(toEnd, 1e-3f);
                        flags = kSteering;
                    }
                }
            }
        }
        ag.params.maxSpeed = speed;
        ag.params.updateFlags = flags;
    }

    // Moves along the mesh through the corridor, so that corridor and position stay in agreement,
    // and clears the velocities so the agent does not drift on.
    void arrive(Agent& a, dtCrowdAgent& ag) {
        ag.corridor.movePosition(ag.corridor.getTarget(), query.get(),
                                 crowd->getFilter(ag.params.queryFilterType));
        dtVcopy(ag.npos, ag.corridor.getPos());
        dtVset(ag.vel, 0, 0, 0);
        dtVset(ag.nvel, 0, 0, 0);
        dtVset(ag.dvel, 0, 0, 0);
        a.position = fromDt(ag.npos);
    }

    // After Detour steps: headings and path status.
    void finish(Agent& a, dtCrowdAgent& ag, float dt) {
        a.position = fromDt(ag.npos);
        // Faces where the agent wants to go, not where avoidance pushes it. Dropping the height
        // keeps it upright on slopes.
        const Vec3 heading(ag.dvel[0], 0.0f, ag.dvel[2]);
        // Below about 0.001 m/s the direction is noise, so the last heading stays. Otherwise the
        // turn is limited: 120 degrees per second over 0.02 s allows 2.4 degrees.
        if (glm::dot(heading, heading) > 1e-6f)
            a.rotation = rotateTowards(a.rotation, lookRotation(heading), a.params.angularSpeed * dt);
        // While a request is pending no branch applies and the previous status stands. A corridor
        // that ends on another polygon than the target's means that the target could not be
        // reached.
        if (!a.hasDestination)
            a.status = NavPathStatus::Complete;
        else if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED)
            a.status = NavPathStatus::Invalid;
        else if (ag.targetState == DT_CROWDAGENT_TARGET_VALID)
            a.status = ag.corridor.getLastPoly() != ag.targetRef || a.destinationOffMesh
                           ? NavPathStatus::Partial
                           : NavPathStatus::Complete;
    }

    // Runs the corner search again into a larger buffer than the agent's own. Returns the number
    // found; entries beyond it are meaningless. The agent must come from onMesh, since crowd and
    // query are used unchecked.
    int fullCorners(const dtCrowdAgent& ag, std::vector<float>& verts,
                    std::vector<unsigned char>& flags) const {
        verts.resize(kFullCorners * 3);
        flags.resize(kFullCorners);
        std::vector<dtPolyRef> polys(kFullCorners);
        // findCorners does not change the corridor, but Detour declares it non-const.
        auto& corridor = const_cast<dtPathCorridor&>(ag.corridor);
        return corridor.findCorners(verts.data(), flags.data(), polys.data(), kFullCorners, query.get(),
                                    crowd->getFilter(ag.params.queryFilterType));
    }
};

NavCrowd::NavCrowd(const NavMesh& mesh, int initialCapacity)
    : impl_(std::make_unique<Impl>(mesh, initialCapacity)) {}
NavCrowd::~NavCrowd() = default;

NavAgentId NavCrowd::addAgent(Vec3 position, const NavAgentParams& params) {
    Impl& im = impl_->live();
    if (!finite(position))
        return kNoNavAgent;
    std::size_t slot = 0;
    // Takes the lowest free slot, and grows the vector only when there is none.
    while (slot < im.agents.size() && im.agents[slot].used)
        ++slot;
    if (slot == im.agents.size())
        im.agents.emplace_back();
    Impl::Agent& a = im.agents[slot];
    a = Impl::Agent{};
    a.used = true;
    a.params = sanitized(params);
    a.position = position;
    if (im.crowd) {
        const dtCrowdAgentParams detourParams = im.detourParams(a);
        a.index = im.crowd->addAgent(dtv(position), &detourParams);
        // Detour's slots are full. The rebuild with doubled capacity adds all used agents again,
        // including this one, and fills in a.index, which is why the record is completed
        // beforehand.
        if (a.index < 0 && im.capacity < kMaxCapacity) {
            im.capacity = std::min(im.capacity * 2, kMaxCapacity);
            im.rebuild();
        }
    }
    // Fails only if a crowd exists and refused the agent. Without a crowd the agent is accepted
    // and waits for a usable mesh.
    if (im.crowd && a.index < 0) {
        a.used = false;
        return kNoNavAgent;
    }
    // Detour has moved the agent to the nearest mesh point, so the record follows it.
    if (dtCrowdAgent* ag = im.onMesh(a))
        a.position = fromDt(ag->npos);
    return static_cast<NavAgentId>(slot);
}

void NavCrowd::removeAgent(NavAgentId id) {
    Impl& im = impl_->live();
    Impl::Agent* a = im.find(id);
    if (!a)
        return;
    if (im.crowd && a->index >= 0)
        im.crowd->removeAgent(a->index);
    *a = Impl::Agent{};
}

bool NavCrowd::contains(NavAgentId id) const {
    return impl_->find(id) != nullptr;
}

int NavCrowd::agentCount() const {
    return static_cast<int>(std::count_if(impl_->agents.begin(), impl_->agents.end(),
                                          [](const Impl::Agent& a) { return a.used; }));
}

void NavCrowd::setParams(NavAgentId id, const NavAgentParams& params) {
    Impl& im = impl_->live();
    Impl::Agent* a = im.find(id);
    if (!a)
        return;
    // Kept to notice a changed mask: the present path was planned through the old areas and must
    // be requested again.
    const int oldMask = a->params.areaMask;
    a->params = sanitized(params);
    if (im.detour(*a)) {
        const dtCrowdAgentParams detourParams = im.detourParams(*a);
        im.crowd->updateAgentParameters(a->index, &detourParams);
        if (oldMask != a->params.areaMask && a->hasDestination)
            im.requestTarget(*a, a->destination);
    }
}

NavAgentParams NavCrowd::params(NavAgentId id) const {
    const Impl::Agent* a = impl_->find(id);
    return a ? a->params : NavAgentParams{};
}

bool NavCrowd::setDestination(NavAgentId id, Vec3 destination) {
    Impl& im = impl_->live();
    Impl::Agent* a = im.find(id);
    if (!a || !finite(destination))
        return false;
    // Callers chasing a target set the same destination every step; keep the path then.
    if (a->hasDestination && a->destination == destination) {
        // A failed or missing target falls through, so repeating the same destination retries it.
        if (const dtCrowdAgent* ag = im.onMesh(*a); ag && ag->targetState != DT_CROWDAGENT_TARGET_FAILED &&
                                                    ag->targetState != DT_CROWDAGENT_TARGET_NONE)
            return true;
    }
    return im.requestTarget(*a, destination);
}

Vec3 NavCrowd::destination(NavAgentId id) const {
    const Impl::Agent* a = impl_->find(id);
    if (!a)
        return Vec3(0.0f);
    // Without a destination the agent's own position is the answer, which reads as having arrived.
    return a->hasDestination ? a->destination : nextPosition(id);
}

void NavCrowd::resetPath(NavAgentId id) {
    Impl& im = impl_->live();
    Impl::Agent* a = im.find(id);
    if (!a)
        return;
    // Cleared in the record as well, or the next rebuild would request the old destination again.
    // The stopped flag is left alone.
    a->hasDestination = false;
    a->destinationOffMesh = false;
    a->status = NavPathStatus::Complete;
    if (im.detour(*a))
        im.crowd->resetMoveTarget(a->index);
}

void NavCrowd::setStopped(NavAgentId id, bool stopped) {
    if (Impl::Agent* a = impl_->live().find(id))
        a->stopped = stopped;
}

bool NavCrowd::isStopped(NavAgentId id) const {
    const Impl::Agent* a = impl_->find(id);
    return a && a->stopped;
}

bool NavCrowd::warp(NavAgentId id, Vec3 position) {
    Impl& im = impl_->live();
    Impl::Agent* a = im.find(id);
    // Drops the velocity and replans to a destination already set. It returns false and leaves the
    // agent where it was if no mesh lies near the position.
    return a && finite(position) && im.place(*a, position);
}

Vec3 NavCrowd::nextPosition(NavAgentId id) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    if (!a)
        return Vec3(0.0f);
    const dtCrowdAgent* ag = im.onMesh(*a);
    return ag ? fromDt(ag->npos) : a->position;
}

void NavCrowd::setNextPosition(NavAgentId id, Vec3 position) {
    Impl& im = impl_->live();
    Impl::Agent* a = im.find(id);
    if (!a || !finite(position))
        return;
    dtCrowdAgent* ag = im.onMesh(*a);
    if (!ag) {
        // Off the mesh the agent simply follows, and comes onto the mesh where it can.
        if (!im.place(*a, position))
            a->position = position;
        return;
    }
    // Slides along the mesh from the current place and keeps the path, unlike warp. If the
    // position lies beyond an edge, the agent ends at the edge, so the corridor's result is read
    // back and not the argument.
    ag->corridor.movePosition(dtv(position), im.query.get(), im.crowd->getFilter(ag->params.queryFilterType));
    dtVcopy(ag->npos, ag->corridor.getPos());
    a->position = fromDt(ag->npos);
}

Quat NavCrowd::rotation(NavAgentId id) const {
    const Impl::Agent* a = impl_->find(id);
    return a ? a->rotation : kIdentity;
}

void NavCrowd::setRotation(NavAgentId id, const Quat& rotation) {
    // Headings live in our record, so neither this nor rotation needs the crowd to be current.
    if (Impl::Agent* a = impl_->find(id); a && isFinite(rotation))
        a->rotation = normalize(rotation);
}

Vec3 NavCrowd::velocity(NavAgentId id) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    const dtCrowdAgent* ag = a ? im.onMesh(*a) : nullptr;
    return ag ? fromDt(ag->vel) : Vec3(0.0f);
}

Vec3 NavCrowd::desiredVelocity(NavAgentId id) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    const dtCrowdAgent* ag = a ? im.onMesh(*a) : nullptr;
    return ag ? fromDt(ag->dvel) : Vec3(0.0f);
}

float NavCrowd::remainingDistance(NavAgentId id) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    if (!a || !a->hasDestination)
        return 0.0f;
    const dtCrowdAgent* ag = im.onMesh(*a);
    // Infinity and not zero, so a caller testing for a small distance does not take a pending,
    // failed or off-mesh agent for one that has arrived.
    if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return kInfinity;
    // Detour's stored corners cover only the near part of the path, so the whole of it is computed
    // here on each call.
    std::vector<float> verts;
    std::vector<unsigned char> flags;
    const int n = im.fullCorners(*ag, verts, flags);
    if (n == 0)
        return dtVdist(ag->npos, ag->corridor.getTarget());
    if (!(flags[static_cast<std::size_t>(n - 1)] & DT_STRAIGHTPATH_END))
        return kInfinity;
    float d = dtVdist(ag->npos, verts.data());
    for (int i = 1; i < n; ++i)
        d += dtVdist(&verts[static_cast<std::size_t>(i - 1) * 3], &verts[static_cast<std::size_t>(i) * 3]);
    return d;
}

bool NavCrowd::remainingDistanceExceeds(NavAgentId id, float distance) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    // Treats the distance as zero, just as remainingDistance does.
    if (!a || !a->hasDestination)
        return 0.0f > distance;
    const dtCrowdAgent* ag = im.onMesh(*a);
    // A path cannot be shorter than the straight line to its end, so 10 in a straight line already
    // exceeds 4 and the costly corner search is skipped. A shorter line proves nothing, since the
    // path may wind.
    if (ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && dtVdist(ag->npos, ag->corridor.getTarget()) > distance)
        return true;
    return remainingDistance(id) > distance;
}

bool NavCrowd::pathPending(NavAgentId id) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    const dtCrowdAgent* ag = a ? im.onMesh(*a) : nullptr;
    return ag && a->hasDestination && pending(*ag);
}

bool NavCrowd::hasPath(NavAgentId id) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    const dtCrowdAgent* ag = a ? im.onMesh(*a) : nullptr;
    // True for a request still pending as well; combine it with pathPending to know that a path is
    // ready.
    return ag && a->hasDestination && ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
           ag->targetState != DT_CROWDAGENT_TARGET_FAILED;
}

NavPathStatus NavCrowd::pathStatus(NavAgentId id) const {
    const Impl::Agent* a = impl_->live().find(id);
    return a ? a->status : NavPathStatus::Invalid;
}

bool NavCrowd::isOnNavMesh(NavAgentId id) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    return a && im.onMesh(*a) != nullptr;
}

std::vector<Vec3> NavCrowd::pathCorners(NavAgentId id) const {
    Impl& im = impl_->live();
    std::vector<Vec3> out;
    const Impl::Agent* a = im.find(id);
    if (!a)
        return out;
    const dtCrowdAgent* ag = im.onMesh(*a);
    // The list starts with the agent's own position, so an agent without a path yields one point
    // and an unknown id none.
    out.push_back(ag ? fromDt(ag->npos) : a->position);
    if (!ag || !a->hasDestination || ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
        ag->targetState == DT_CROWDAGENT_TARGET_FAILED)
        return out;
    std::vector<float> verts;
    std::vector<unsigned char> flags;
    const int n = im.fullCorners(*ag, verts, flags);
    for (int i = 0; i < n; ++i)
        out.push_back(fromDt(&verts[static_cast<std::size_t>(i) * 3]));
    return out;
}

Vec3 NavCrowd::steeringTarget(NavAgentId id) const {
    Impl& im = impl_->live();
    const Impl::Agent* a = im.find(id);
    if (!a)
        return Vec3(0.0f);
    const dtCrowdAgent* ag = im.onMesh(*a);
    if (!ag)
        return a->position;
    // The first stored corner is the one being walked to. With none left, the target itself is
    // next.
    if (ag->ncorners > 0)
        return fromDt(ag->cornerVerts);
    return a->hasDestination ? fromDt(ag->corridor.getTarget()) : fromDt(ag->npos);
}

void NavCrowd::update(float deltaTime) {
    Impl& im = impl_->live();
    // A zero or negative step would leave nothing to integrate, so the agents keep their state.
    if (!im.crowd || !std::isfinite(deltaTime) || deltaTime <= 0.0f)
        return;
    // The order matters: prepare sets the speeds that Detour's step reads, and finish reads the
    // positions and velocities it produced. onMesh is asked again afterwards because the step can
    // change an agent's state.
    for (Impl::Agent& a : im.agents)
        if (a.used)
            if (dtCrowdAgent* ag = im.onMesh(a))
                im.prepare(a, *ag, deltaTime);
    im.crowd->update(deltaTime, nullptr);
    for (Impl::Agent& a : im.agents)
        if (a.used)
            if (dtCrowdAgent* ag = im.onMesh(a))
                im.finish(a, *ag, deltaTime);
}

} // namespace engine
