/*
 * Turns a LaneGraph into per-lane centre lines with running lengths, plus a table of which
 * junction turns must not be taken together. build fills both tables, indexed by lane id, and the
 * queries only read them afterwards. project goes from a world position to a distance along a
 * lane, and pointAt goes back from a distance to a position. All lengths are measured on the
 * ground plane, so slopes add nothing to them.
 */
#include "engine/traffic/lane_tracks.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Closest distance between two segments on the ground plane.
float segmentDistance(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    // A segment of no length would divide by zero, so t stays 0 and the distance is taken to its
    // start point.
    auto pointSeg = [](Vec2 p, Vec2 s, Vec2 e) {
        const Vec2 se = e - s;
        const float len2 = glm::dot(se, se);
        const float t = len2 > 0.0f ? clamp01(glm::dot(p - s, se) / len2) : 0.0f;
        return glm::length(p - (s + se * t));
    };
    auto cross = [](Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; };
    const Vec2 r = b - a, s = d - c;
    // den is near zero for parallel segments, which have no single crossing point; those go
    // straight to the end-point distances. Otherwise t and u place the crossing along each
    // segment, and both within 0 to 1 means the segments really cross.
    const float den = cross(r, s);
    if (std::abs(den) > 1e-9f) {
        const float t = cross(c - a, s) / den, u = cross(c - a, r) / den;
        if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)
            return 0.0f;
    }
    // Segments that do not cross are closest at an end point of one of them, so four
    // point-to-segment distances cover every case.
    return std::min({pointSeg(a, c, d), pointSeg(b, c, d), pointSeg(c, a, b), pointSeg(d, a, b)});
}

Vec2 flat(Vec3 v) {
    return {v.x, v.z};
}

// The closest the two centre lines come, leaving out the first and last metre of each, where
// turns that only touch at a shared end meet.
float linesDistance(const LaneTrack& a, const LaneTrack& b) {
    // This large value is returned when no pair of segments is left to compare, so very short
    // turns do not conflict by distance.
    float best = 1e9f;
    for (std::size_t i = 1; i < a.points.size(); ++i) {
        // A segment is dropped only when it lies wholly within the first or last metre. With
        // running lengths 0, 0.5, 5, 9.5 and 10, the first and last segments go and the middle two
        // are compared whole.
        if (a.along[i] < 1.0f || a.along[i - 1] > a.length - 1.0f)
            continue;
        for (std::size_t j = 1; j < b.points.size(); ++j) {
            if (b.along[j] < 1.0f || b.along[j - 1] > b.length - 1.0f)
                continue;
            best = std::min(best, segmentDistance(flat(a.points[i - 1]), flat(a.points[i]), flat(b.points[j - 1]),
                                                  flat(b.points[j])));
        }
    }
    return best;
}

// Two cars side by side need this much between their lines.
constexpr float kConflictWidth = 2.4f;
// conflicts() returns a reference, so its empty answer has to be an object that outlives the call.
const std::vector<int> kNone;

} // namespace

void LaneTracks::build(const LaneGraph& graph) {
    // Both tables are replaced whole, so building again leaves nothing of the earlier graph. Lane
    // ids serve as indices and must therefore run from 0 to the number of lanes less one.
    tracks_.assign(graph.lanes.size(), {});
    conflicts_.assign(graph.lanes.size(), {});
    for (const Lane& l : graph.lanes) {
        LaneTrack& t = tracks_[static_cast<std::size_t>(l.id)];
        t.points = l.centre;
        t.halfWidth = 0.5f * l.width;
        float sum = 0.0f;
        for (std::size_t i = 0; i < t.points.size(); ++i) {
            if (i > 0)
                sum += glm::length(flat(t.points[i] - t.points[i - 1]));
            t.along.push_back(sum);
        }
        t.length = sum;
    }
    for (const Lane& l : graph.lanes)
        for (int n : l.next)
            if (const Lane* next = graph.lane(n); next && next->kind == LaneKind::Turn)
                tracks_[static_cast<std::size_t>(n)].source = l.id;
    // Conflicts between the turns of each intersection.
    std::vector<std::vector<int>> turnsAt(graph.intersections.size());
    for (const Lane& l : graph.lanes)
        if (l.kind == LaneKind::Turn && l.intersection >= 0 &&
            l.intersection < static_cast<int>(turnsAt.size()))
            turnsAt[static_cast<std::size_t>(l.intersection)].push_back(l.id);
    for (const std::vector<int>& turns : turnsAt)
        for (std::size_t i = 0; i < turns.size(); ++i)
            for (std::size_t j = i + 1; j < turns.size(); ++j) {
                const int a = turns[i], b = turns[j];
                const LaneTrack& ta = tracks_[static_cast<std::size_t>(a)];
                const LaneTrack& tb = tracks_[static_cast<std::size_t>(b)];
                // source has to be filled in for all turns before this test, which is why it has a
                // loop of its own above.
                if (ta.source == tb.source)
                    continue;
                const Lane& la = graph.lanes[static_cast<std::size_t>(a)];
                const Lane& lb = graph.lanes[static_cast<std::size_t>(b)];
                // Turns into the same lane conflict even if their lines stay apart until the last
                // metre, which linesDistance leaves out.
                const bool merge = !la.next.empty() && !lb.next.empty() && la.next.front() == lb.next.front();
                if (merge || linesDistance(ta, tb) < kConflictWidth) {
                    // Each pair is visited once and stored under both turns, so conflict() gives
                    // the same answer in either order.
                    conflicts_[static_cast<std::size_t>(a)].push_back(b);
                    conflicts_[static_cast<std::size_t>(b)].push_back(a);
                }
            }
}

const LaneTrack* LaneTracks::track(int lane) const {
    return lane >= 0 && lane < static_cast<int>(tracks_.size()) ? &tracks_[static_cast<std::size_t>(lane)] : nullptr;
}

float LaneTracks::length(int lane) const {
    const LaneTrack* t = track(lane);
    return t ? t->length : 0.0f;
}

// Tries each segment and keeps the nearest point. For a lane from (0, 0) to (10, 0) and a point at
// (4, 3), u is 0.4, giving distance 4 and offset 3.
LaneProjection LaneTracks::project(int lane, Vec3 point) const {
    LaneProjection best;
    const LaneTrack* t = track(lane);
    if (!t || t->points.empty())
        return best;
    best.offset = 1e9f;
    if (t->points.size() == 1) {
        best.point = t->points[0];
        best.offset = glm::length(flat(point - best.point));
        return best;
    }
    const Vec2 p = flat(point);
    for (std::size_t i = 1; i < t->points.size(); ++i) {
        const Vec2 a = flat(t->points[i - 1]), b = flat(t->points[i]);
        const Vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float u = len2 > 0.0f ? clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
        const Vec2 q = a + ab * u;
        const float d = glm::length(p - q);
        if (d < best.offset) {
            best.offset = d;
            best.distance = t->along[i - 1] + (t->along[i] - t->along[i - 1]) * u;
            best.point = t->points[i - 1] + (t->points[i] - t->points[i - 1]) * u;
            // A segment of no length has no direction, so the last known one is kept.
            best.direction = len2 > 0.0f ? normalizeSafe(Vec3(ab.x, 0.0f, ab.y)) : best.direction;
        }
    }
    return best;
}

LaneProjection LaneTracks::pointAt(int lane, float distance) const {
    LaneProjection out;
    const LaneTrack* t = track(lane);
    if (!t || t->points.empty())
        return out;
    out.point = t->points.front();
    if (t->points.size() == 1)
        return out;
    // A distance that is not finite counts as 0, since clamping would let a NaN through.
    const float d = std::clamp(std::isfinite(distance) ? distance : 0.0f, 0.0f, t->length);
    out.distance = d;
    for (std::size_t i = 1; i < t->points.size(); ++i) {
        // With points at 0, 10 and 20, a distance of 13 falls in the second segment at u = 0.3.
        // The last segment takes whatever is left.
        if (d <= t->along[i] || i + 1 == t->points.size()) {
            const float seg = t->along[i] - t->along[i - 1];
            const float u = seg > 0.0f ? clamp01((d - t->along[i - 1]) / seg) : 0.0f;
            out.point = t->points[i - 1] + (t->points[i] - t->points[i - 1]) * u;
            const Vec3 dir = t->points[i] - t->points[i - 1];
            out.direction = normalizeSafe(Vec3(dir.x, 0.0f, dir.z));
            return out;
        }
    }
    return out;
}

const std::vector<int>& LaneTracks::conflicts(int turnLane) const {
    return turnLane >= 0 && turnLane < static_cast<int>(conflicts_.size())
               ? conflicts_[static_cast<std::size_t>(turnLane)]
               : kNone;
}

bool LaneTracks::conflict(int turnA, int turnB) const {
    const std::vector<int>& c = conflicts(turnA);
    return std::find(c.begin(), c.end(), turnB) != c.end();
}

} // namespace engine
