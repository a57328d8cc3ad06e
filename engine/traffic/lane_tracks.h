// The lanes of a LaneGraph as the traffic drives them: each lane's centre line with its running
// lengths, for finding where along a lane a car is and what lies ahead of it, and, for the turn
// lanes of an intersection, which of them cross or merge (so that two cars never take them at
// once). Built once per graph; queries on an unknown lane give an empty answer.
#pragma once

#include "engine/city/lane_graph.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {

struct LaneTrack {
    std::vector<Vec3> points; // the centre line, start to end
    std::vector<float> along; // running length at each point
    float length = 0.0f;
    float halfWidth = 1.75f;
    int source = -1; // turn lanes: the street lane that leads into it
};

// Where a point lies relative to a lane: the distance along the lane of its nearest centre point
// (clamped to the lane's ends) and how far it is from that point on the ground plane.
struct LaneProjection {
    float distance = 0.0f;
    float offset = 0.0f;
    Vec3 point{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
};

class LaneTracks {
public:
    void build(const LaneGraph& graph);
    bool empty() const { return tracks_.empty(); }

    const LaneTrack* track(int lane) const;
    float length(int lane) const;
    LaneProjection project(int lane, Vec3 point) const;
    LaneProjection pointAt(int lane, float distance) const;
    // The turn lanes of the same intersection that a car on this turn lane must not share the
    // junction with: their lines cross or come within a car's width of this one, or they lead
    // into the same lane. Turns from the same street lane follow each other and never conflict.
    const std::vector<int>& conflicts(int turnLane) const;
    bool conflict(int turnA, int turnB) const;

private:
    std::vector<LaneTrack> tracks_;
    std::vector<std::vector<int>> conflicts_;
};

} // namespace engine
