/*
 * Turns a start and a goal into a line of points, on foot over a navigation mesh or by car along
 * lanes, and keeps such a line current while its follower moves. footRoute() and laneRoute() snap
 * both ends to their network, search it, and join the result to the positions asked for.
 * RouteGuide::update() runs the finder it is given when the goal has moved, the follower has
 * strayed or the last search failed; otherwise it only trims the stored line from the front.
 */
#include "engine/city/map_route.h"

#include "engine/nav/nav_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

float flat(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

RoutePlan found(std::vector<Vec3> points) {
    RoutePlan plan;
    plan.status = RouteStatus::Found;
    // Measured before the next line moves `points` away.
    plan.length = pathLength(points);
    plan.points = std::move(points);
    return plan;
}

RoutePlan noRoute() {
    RoutePlan plan;
    plan.status = RouteStatus::NoRoute;
    return plan;
}

// The centre line of a lane between two distances along it, the first point included.
void appendLane(const Lane& lane, float from, float to, std::vector<Vec3>& out) {
    if (lane.centre.empty())
        return;
    float along = 0.0f;
    bool started = false;
    for (std::size_t i = 0; i + 1 < lane.centre.size(); ++i) {
        const Vec3 a = lane.centre[i], b = lane.centre[i + 1];
        const float len = distance(a, b);
        const float end = along + len;
        // Starts in the first segment that reaches `from`. With centre points at 0, 10 and 30
        // metres, going from 4 to 20 gives the points at 4, 10 and 20. One segment may hold both
        // ends, so the check for `to` follows in the same pass.
        if (!started && from <= end) {
            const float t = len > 0.0f ? std::clamp((from - along) / len, 0.0f, 1.0f) : 0.0f;
            out.push_back(a + (b - a) * t);
            started = true;
        }
        if (started) {
            if (to <= end) {
                const float t = len > 0.0f ? std::clamp((to - along) / len, 0.0f, 1.0f) : 0.0f;
                out.push_back(a + (b - a) * t);
                return;
            }
            out.push_back(b);
        }
        along = end;
    }
    // A `from` beyond the summed length still yields one point, the end of the lane.
    if (!started)
        out.push_back(lane.centre.back());
}

} // namespace

float pathLength(std::span<const Vec3> points) {
    float total = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += distance(points[i - 1], points[i]);
    return total;
}

PolylineHit nearestOnPolyline(Vec3 p, std::span<const Vec3> points) {
    PolylineHit best;
    // With no points the distance stays infinite, so a caller testing it against a limit sees a
    // miss.
    best.distance = std::numeric_limits<float>::infinity();
    if (points.size() == 1)
        return {flat(p, points[0]), 0, points[0]};
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec3 a = points[i], b = points[i + 1];
        const Vec2 ab(b.x - a.x, b.z - a.z);
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? clamp01(glm::dot(Vec2(p.x - a.x, p.z - a.z), ab) / len2) : 0.0f;
        const Vec3 q = a + (b - a) * t;
        const float d = flat(p, q);
        // The strict comparison keeps the earliest of equally near segments, so where a line
        // touches itself less of it counts as passed.
        if (d < best.distance)
            best = {d, i, q};
    }
    return best;
}

RoutePlan footRoute(const NavMesh& mesh, Vec3 from, Vec3 to, int areaMask, float reach) {
    const auto start = mesh.samplePosition(from, reach, areaMask);
    const auto end = mesh.samplePosition(to, reach, areaMask);
    if (!start || !end)
        return noRoute();
    NavPath path = mesh.calculatePath(start->position, end->position, areaMask);
    // A path that stops short of the goal is refused, not returned as a partial route.
    if (path.status != NavPathStatus::Complete || path.corners.empty())
        return noRoute();
    std::vector<Vec3> points = std::move(path.corners);
    // The mesh point may lie some way from the position asked for, so the real end is added,
    // unless it is within a centimetre on the ground and would only make a tiny extra piece.
    if (flat(points.front(), from) > 0.01f)
        points.insert(points.begin(), from);
    if (flat(points.back(), to) > 0.01f)
        points.push_back(to);
    return found(std::move(points));
}

RoutePlan laneRoute(const LaneGraph& lanes, Vec3 from, Vec3 to, float reach) {
    const auto a = lanes.nearest(from, reach);
    const auto b = lanes.nearest(to, reach);
    if (!a || !b)
        return noRoute();
    std::vector<int> chain;
    if (a->lane == b->lane && a->distance <= b->distance) {
        chain = {a->lane};
    } else {
        // Past the goal on its own lane (or on another lane): drive on from the end of this one.
        const Lane* start = lanes.lane(a->lane);
        float best = std::numeric_limits<float>::infinity();
        // route() from a lane to itself returns just that lane, which would not bring a car round
        // to a goal behind it. Searching from each lane after the end of this one forces the drive
        // onwards; the start lane's length is common to all candidates and is left out of the
        // cost.
        for (int next : start ? start->next : std::vector<int>{}) {
            std::vector<int> rest = lanes.route(next, b->lane);
            if (rest.empty())
                continue;
            float cost = 0.0f;
            for (int id : rest)
                cost += lanes.length(id);
            if (cost < best) {
                best = cost;
                chain = {a->lane};
                chain.insert(chain.end(), rest.begin(), rest.end());
            }
        }
        if (chain.empty())
            return noRoute();
    }
    std::vector<Vec3> points{from};
    float at = a->distance;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Lane& lane = *lanes.lane(chain[i]);
        const bool last = i + 1 == chain.size();
        const bool change = !last && (chain[i + 1] == lane.left || chain[i + 1] == lane.right);
        // A lane change moves across at the same distance along, a little further on.
        const float until = last     ? b->distance
                            : change ? std::min(at + 10.0f, lanes.length(lane.id))
                                     : lanes.length(lane.id);
        appendLane(lane, at, until, points);
        // After a change the next lane is entered at the distance reached: from 25 on a 100 metre
        // lane the car crosses over by 35 and goes on from 35. After driving off the end, the next
        // lane starts at 0.
        at = change ? until : 0.0f;
    }
    points.push_back(to);
    return found(std::move(points));
}

void RouteGuide::clear() {
    status_ = RouteStatus::None;
    points_.clear();
    length_ = 0.0f;
    // Without a stored target the next update() that has a goal counts it as moved and searches at
    // once.
    target_.reset();
    nextCheck_ = 0.0f;
}

bool RouteGuide::update(Vec3 from, std::optional<Vec3> target, float now, const RouteFinder& find) {
    if (!target || !find) {
        clear();
        return false;
    }
    // Compared with the goal of the last search, not of the last call, so a slowly drifting goal
    // still adds up to a new search. This test does not wait for nextCheck_.
    const bool moved = !target_ || distance(*target_, *target) > targetMovedMetres;
    bool search = moved;
    if (!search && now >= nextCheck_) {
        nextCheck_ = now + checkSeconds;
        if (status_ == RouteStatus::NoRoute) {
            // Where there was no way, look again now and then: the player may have walked onto one.
            search = true;
        } else if (points_.size() >= 2) {
            const PolylineHit hit = nearestOnPolyline(from, points_);
            if (hit.distance > offRouteMetres) {
                search = true;
            } else {
                // Still on it: the line starts where the player stands.
                points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(hit.segment));
                points_[0] = Vec3(from.x, hit.point.y, from.z);
                length_ = pathLength(points_);
            }
        }
    }
    if (!search)
        return false;
    RoutePlan plan = find(from, *target);
    target_ = target;
    status_ = plan.status == RouteStatus::Found ? RouteStatus::Found : RouteStatus::NoRoute;
    // After a failure the next try comes one second later, whatever checkSeconds is.
    nextCheck_ = now + (status_ == RouteStatus::Found ? checkSeconds : 1.0f);
    points_ = std::move(plan.points);
    length_ = status_ == RouteStatus::Found ? pathLength(points_) : 0.0f;
    ++searches_;
    return true;
}

} // namespace engine
