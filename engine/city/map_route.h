// Route guidance for the map: the way to a target on foot (along the navigation mesh) or by car
// (along the lane graph, in each lane's driving direction, so one-way streets are respected),
// and a guide that keeps a route current as the player moves.
//
// What it guarantees:
//   - A search gives Found with a polyline from the start to the target (on the ground plane its
//     first point is the start, its last the target), or NoRoute with no points when the mesh
//     or graph has no way there; it never throws.
//   - RouteGuide searches again when the target changes or moves by more than targetMovedMetres,
//     and when the player is found more than offRouteMetres from the line (looked at every
//     checkSeconds of the clock it is given, so a turn off the route is answered within that
//     time); otherwise it only trims the line so that it starts where the player stands.
//
// Module dependencies: engine/nav, engine/city (LaneGraph).
#pragma once

#include "engine/city/lane_graph.h"
#include "engine/math/math.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace engine {

class NavMesh;

enum class RouteStatus { None, Found, NoRoute };

struct RoutePlan {
    RouteStatus status = RouteStatus::None;
    std::vector<Vec3> points;
    float length = 0.0f;
};

using RouteFinder = std::function<RoutePlan(Vec3 from, Vec3 to)>;

// The length of a polyline.
float pathLength(std::span<const Vec3> points);

struct PolylineHit {
    float distance = 0.0f;   // on the ground plane
    std::size_t segment = 0; // the segment from points[segment] to points[segment + 1]
    Vec3 point{0.0f};
};
// The nearest point of a polyline to p, on the ground plane (a single point is a polyline too;
// an empty one gives an infinite distance).
PolylineHit nearestOnPolyline(Vec3 p, std::span<const Vec3> points);

// On foot: the navigation mesh's path between the nearest mesh points to both ends (within
// `reach` metres across, 4 up and down). A partial path, or ends off the mesh, is NoRoute.
RoutePlan footRoute(const NavMesh& mesh, Vec3 from, Vec3 to, int areaMask, float reach = 6.0f);
// By car: from the nearest street lane to the start to the nearest one to the target (within
// `reach` metres), along the lanes in their driving direction; NoRoute when either end is too
// far from a street or the goal lane cannot be reached.
RoutePlan laneRoute(const LaneGraph& lanes, Vec3 from, Vec3 to, float reach = 40.0f);

class RouteGuide {
public:
    float offRouteMetres = 6.0f;
    float checkSeconds = 0.25f;
    float targetMovedMetres = 3.0f;

    // Keeps the route from `from` to the target current (see above); no target clears it.
    // True when it searched.
    bool update(Vec3 from, std::optional<Vec3> target, float now, const RouteFinder& find);
    // Forgets the route, so the next update searches (for a change of finder, as getting into a car).
    void clear();

    RouteStatus status() const { return status_; }
    const std::vector<Vec3>& points() const { return points_; }
    // What is left of the route from where the player stands.
    float length() const { return length_; }
    int searches() const { return searches_; }

private:
    RouteStatus status_ = RouteStatus::None;
    std::vector<Vec3> points_;
    float length_ = 0.0f;
    std::optional<Vec3> target_;
    float nextCheck_ = 0.0f;
    int searches_ = 0;
};

} // namespace engine
