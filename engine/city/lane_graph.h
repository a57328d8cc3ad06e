// The lanes AI cars drive on: directed lanes with centre lines, widths and speed limits,
// joined at intersections by turn lanes (one per allowed turn), with the rule at the end of
// each street lane (free, give way, stop, or traffic lights with their phase).
//
// Guarantees of a generated city: every lane leads on to at least one other (no dead end),
// every lane can be reached from every other (driving on and changing lanes), centre lines run from start to end in the
// driving direction (right-hand traffic) and lanes are numbered in a fixed order, so the same
// description gives the same graph. Queries never throw; an unknown lane id gives an empty
// answer.
#pragma once

#include "engine/math/math.h"

#include <optional>
#include <vector>

namespace engine {

enum class LaneKind { Street, Turn };
enum class LaneTurn { Straight, Left, Right, UTurn };
// What a car at the end of a street lane does before entering the intersection.
enum class StopRule { None, GiveWay, Stop, Lights };
enum class LightState { Green, Amber, Red };

struct Lane {
    int id = -1;
    LaneKind kind = LaneKind::Street;
    std::vector<Vec3> centre; // from start to end, in the driving direction
    float width = 3.5f;
    float speedLimit = 11.1f; // metres per second
    std::vector<int> next;    // lanes a car may take on from the end of this one
    int intersection = -1;    // street lanes: the one at its end; turn lanes: the one it crosses
    LaneTurn turn = LaneTurn::Straight; // turn lanes
    StopRule rule = StopRule::None;     // street lanes, at the end
    int phase = 0;                      // with Lights: the phase in which this lane has green
    int index = 0;                      // street lanes: 0 is next to the centre line
    // Street lanes: the lane of the same direction on the left and on the right that a car
    // may change into along the way (-1: none).
    int left = -1, right = -1;
};

struct Intersection {
    Vec3 position{0.0f};
    StopRule control = StopRule::None; // Lights when signalled, else the strictest approach rule
    int phases = 1;                    // with Lights: how many phases the cycle has
    std::vector<int> incoming;         // street lanes ending here
};

// A point on a lane.
struct LanePoint {
    int lane = -1;
    float distance = 0.0f; // along the lane from its start
    Vec3 position{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
};

class LaneGraph {
public:
    // Seconds of green and of amber in each phase of a signalled intersection.
    static constexpr float kGreenSeconds = 14.0f;
    static constexpr float kAmberSeconds = 3.0f;

    std::vector<Lane> lanes;
    std::vector<Intersection> intersections;

    const Lane* lane(int id) const;
    float length(int id) const;
    // The point at a distance along a lane (clamped to its ends).
    std::optional<LanePoint> pointAt(int id, float distance) const;
    // The nearest point on a lane of the given kind within maxDistance (on the ground plane).
    std::optional<LanePoint> nearest(Vec3 position, float maxDistance, LaneKind kind = LaneKind::Street) const;
    // The lanes from one lane to another, both included, shortest by length (a change to a
    // neighbouring lane costs kLaneChangeMetres); empty when the goal cannot be reached.
    std::vector<int> route(int fromLane, int toLane) const;
    static constexpr float kLaneChangeMetres = 30.0f;
    // Where a car on a lane can go: the lanes after its end, then its neighbours.
    std::vector<int> successors(int id) const;
    // The light at the end of a street lane at a time (seconds since the level started); lanes
    // without lights are always green.
    LightState light(int id, float seconds) const;
    // Lanes a car on the first lane can never get to (by driving on and changing lanes), and
    // lanes whose end leads nowhere (both empty in a sound graph).
    std::vector<int> unreachableFromFirst() const;
    std::vector<int> deadEnds() const;
};

} // namespace engine
