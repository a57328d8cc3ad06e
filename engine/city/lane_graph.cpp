/*
 * Answers questions about a city's lanes: points on them, ways between them and the state of their
 * lights. A lane's id must equal its index in `lanes`: lane() looks ids up by index, while
 * nearest() returns the stored id for later use in such lookups. route() and
 * unreachableFromFirst() both expand lanes through successors(), so they agree on where a car can
 * go. Nothing is cached; lengths are summed again on each call.
 */
#include "engine/city/lane_graph.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

namespace engine {

namespace {

float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

const Lane* LaneGraph::lane(int id) const {
    return id >= 0 && id < static_cast<int>(lanes.size()) ? &lanes[static_cast<std::size_t>(id)] : nullptr;
}

float LaneGraph::length(int id) const {
    const Lane* l = lane(id);
    if (!l)
        return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 1; i < l->centre.size(); ++i)
        sum += distance(l->centre[i - 1], l->centre[i]);
    return sum;
}

std::optional<LanePoint> LaneGraph::pointAt(int id, float along) const {
    const Lane* l = lane(id);
    if (!l || l->centre.size() < 2)
        return std::nullopt;
    // A distance that is not finite counts as 0, because clamping would let NaN through.
    const float wanted = std::clamp(std::isfinite(along) ? along : 0.0f, 0.0f, length(id));
    float walked = 0.0f;
    for (std::size_t i = 1; i < l->centre.size(); ++i) {
        const Vec3 a = l->centre[i - 1], b = l->centre[i];
        const float seg = distance(a, b);
        // The last segment takes whatever is left, so rounding in the sums cannot end the loop
        // without an answer. With centre points at 0, 10 and 30 metres and 15 wanted, the second
        // segment matches with t = (15 - 10) / 20 = 0.25.
        if (wanted <= walked + seg || i + 1 == l->centre.size()) {
            const float t = seg > 0.0f ? clamp01((wanted - walked) / seg) : 0.0f;
            return LanePoint{id, wanted, a + (b - a) * t, normalizeSafe(b - a)};
        }
        walked += seg;
    }
    return std::nullopt;
}

std::optional<LanePoint> LaneGraph::nearest(Vec3 position, float maxDistance, LaneKind kind) const {
    std::optional<LanePoint> best;
    float bestDistance = maxDistance;
    for (const Lane& l : lanes) {
        if (l.kind != kind)
            continue;
        float along = 0.0f;
        for (std::size_t i = 1; i < l.centre.size(); ++i) {
            const Vec3 a = l.centre[i - 1], b = l.centre[i];
            const Vec3 ab(b.x - a.x, 0.0f, b.z - a.z);
            const float len2 = glm::dot(ab, ab);
            // The projection ignores height, but t is then applied to the full segment, so the
            // point found keeps the lane's own height. A segment with no extent on the ground uses
            // its start, which avoids dividing by zero.
            const float t = len2 > 0.0f ? clamp01(glm::dot(Vec3(position.x - a.x, 0.0f, position.z - a.z), ab) / len2)
                                        : 0.0f;
            const Vec3 p = a + (b - a) * t;
            const float d = flatDistance(p, position);
            // bestDistance starts at maxDistance and shrinks, so a point exactly at the limit
            // still counts, and of two equally near points the later one wins.
            if (d <= bestDistance) {
                bestDistance = d;
                best = LanePoint{l.id, along + distance(a, b) * t, p, normalizeSafe(b - a)};
            }
            along += distance(a, b);
        }
    }
    return best;
}

// Dijkstra's search, with the cost paid on leaving a lane. Driving through A (100 m) and B (50 m)
// to reach C costs 150; the goal's own length is not counted.
std::vector<int> LaneGraph::route(int fromLane, int toLane) const {
    if (!lane(fromLane) || !lane(toLane))
        return {};
    const std::size_t n = lanes.size();
    std::vector<float> cost(n, std::numeric_limits<float>::infinity());
    std::vector<int> previous(n, -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[static_cast<std::size_t>(fromLane)] = 0.0f;
    open.push({0.0f, fromLane});
    while (!open.empty()) {
        const auto [c, id] = open.top();
        open.pop();
        // A lane whose cost improves is pushed again rather than updated in the queue, so its
        // older, dearer entries turn up later and are skipped here.
        if (c > cost[static_cast<std::size_t>(id)])
            continue;
        if (id == toLane)
            break;
        const Lane& at = lanes[static_cast<std::size_t>(id)];
        for (int next : successors(id)) {
            const bool change = next == at.left || next == at.right;
            const float through = c + (change ? kLaneChangeMetres : length(id));
            if (through >= cost[static_cast<std::size_t>(next)])
                continue;
            cost[static_cast<std::size_t>(next)] = through;
            previous[static_cast<std::size_t>(next)] = id;
            open.push({through, next});
        }
    }
    if (!std::isfinite(cost[static_cast<std::size_t>(toLane)]))
        return {};
    std::vector<int> path;
    // The start has no predecessor, so the walk back stops there; a route from a lane to itself is
    // that single lane.
    for (int at = toLane; at != -1; at = at == fromLane ? -1 : previous[static_cast<std::size_t>(at)])
        path.push_back(at);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<int> LaneGraph::successors(int id) const {
    std::vector<int> out;
    const Lane* l = lane(id);
    if (!l)
        return out;
    for (int n : l->next)
        if (lane(n))
            out.push_back(n);
    for (int n : {l->left, l->right})
        if (lane(n))
            out.push_back(n);
    return out;
}

LightState LaneGraph::light(int id, float seconds) const {
    const Lane* l = lane(id);
    if (!l || l->rule != StopRule::Lights || l->intersection < 0 ||
        l->intersection >= static_cast<int>(intersections.size()) || !std::isfinite(seconds))
        return LightState::Green;
    // At least one phase keeps the cycle length above zero. With two phases the cycle is 2 * 17 =
    // 34 seconds: at 50 seconds t is 16, so phase 0 is current and, being past its 14 green
    // seconds, shows amber while phase 1 is red.
    const int phases = std::max(1, intersections[static_cast<std::size_t>(l->intersection)].phases);
    const float phaseLength = kGreenSeconds + kAmberSeconds;
    const float t = repeat(seconds, phaseLength * static_cast<float>(phases));
    // The upper bound covers t rounding up to the full cycle, which would otherwise select a phase
    // that does not exist.
    const int current = std::min(phases - 1, static_cast<int>(t / phaseLength));
    if (current != l->phase)
        return LightState::Red;
    return t - static_cast<float>(current) * phaseLength < kGreenSeconds ? LightState::Green : LightState::Amber;
}

std::vector<int> LaneGraph::unreachableFromFirst() const {
    std::vector<char> seen(lanes.size(), 0);
    std::vector<int> stack;
    if (!lanes.empty()) {
        stack.push_back(0);
        seen[0] = 1;
    }
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        for (int next : successors(id))
            if (!seen[static_cast<std::size_t>(next)]) {
                // Marking a lane when it is pushed, not when it is popped, puts it on the stack at
                // most once, so loops in the graph end.
                seen[static_cast<std::size_t>(next)] = 1;
                stack.push_back(next);
            }
    }
    std::vector<int> out;
    for (std::size_t i = 0; i < lanes.size(); ++i)
        if (!seen[i])
            out.push_back(static_cast<int>(i));
    return out;
}

std::vector<int> LaneGraph::deadEnds() const {
    std::vector<int> out;
    // Only `next` counts here: a lane with a neighbour to change to is still a dead end if none of
    // its `next` ids is a known lane.
    for (const Lane& l : lanes)
        if (std::none_of(l.next.begin(), l.next.end(), [&](int n) { return lane(n) != nullptr; }))
            out.push_back(l.id);
    return out;
}

} // namespace engine
