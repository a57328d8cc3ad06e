// The street network: crossings on the grid lines, street segments between them (avenues,
// streets and the diagonal avenues), where each arm's stop line lies, the road markings,
// zebra crossings, the lane graph with its turns and rules, and the car spawn points.
#include "engine/city/city_gen.h"

#include <algorithm>
#include <cmath>

namespace engine::citygen {
namespace {

constexpr float kCrossingLength = 3.0f; // along the road
constexpr float kCrossingGap = 0.8f;    // between the crossing road's edge and the zebra
constexpr float kStopGap = 1.2f;        // between the zebra and the stop line
constexpr float kLineWidth = 0.14f;
constexpr float kMarkingY = 0.02f; // paint stands this high off the road
constexpr float kRightTurnReach = 6.5f; // how far from its corner a right turn starts to bend

const Look kWhite{{0.86f, 0.86f, 0.82f}, false};
const Look kYellow{{0.88f, 0.72f, 0.18f}, false};

bool contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

void makeNodes(Gen& g) {
    const CityDescription& d = g.d;
    for (int j = 0; j <= d.rowCount(); ++j)
        for (int i = 0; i <= d.columnCount(); ++i)
            g.nodes.push_back({{d.lineX(i), d.lineZ(j)}, {}});
}

void addStreet(Gen& g, int a, int b, const StreetKind* kind, bool diagonal) {
    const int id = static_cast<int>(g.streets.size());
    g.streets.push_back({a, b, kind, diagonal});
    const Vec2 dir = glm::normalize(g.nodes[static_cast<std::size_t>(b)].at - g.nodes[static_cast<std::size_t>(a)].at);
    g.nodes[static_cast<std::size_t>(a)].arms.push_back({b, id, dir, 0.0f});
    g.nodes[static_cast<std::size_t>(b)].arms.push_back({a, id, -dir, 0.0f});
}

void makeStreets(Gen& g) {
    const CityDescription& d = g.d;
    for (int j = 0; j <= d.rowCount(); ++j)
        for (int i = 0; i < d.columnCount(); ++i)
            addStreet(g, g.nodeAt(i, j), g.nodeAt(i + 1, j), contains(d.avenueLinesZ, j) ? &d.avenue : &d.street,
                      false);
    for (int i = 0; i <= d.columnCount(); ++i)
        for (int j = 0; j < d.rowCount(); ++j)
            addStreet(g, g.nodeAt(i, j), g.nodeAt(i, j + 1), contains(d.avenueLinesX, i) ? &d.avenue : &d.street,
                      false);
    for (const DiagonalAvenue& diag : d.diagonals) {
        const int dc = diag.to.column > diag.from.column ? 1 : -1, dr = diag.to.row > diag.from.row ? 1 : -1;
        for (int k = 0; k < std::abs(diag.to.column - diag.from.column); ++k) {
            const int c = diag.from.column + k * dc, r = diag.from.row + k * dr;
            addStreet(g, g.nodeAt(c, r), g.nodeAt(c + dc, r + dr), &d.avenue, true);
        }
    }
    for (Node& n : g.nodes)
        std::sort(n.arms.begin(), n.arms.end(), [](const Arm& a, const Arm& b) {
            return std::atan2(a.dir.y, a.dir.x) < std::atan2(b.dir.y, b.dir.x);
        });
}

// The stop line of each arm: clear of every road that crosses it, plus the zebra crossing.
void placeStopLines(Gen& g) {
    for (Node& n : g.nodes) {
        for (Arm& arm : n.arms) {
            const float w = g.streets[static_cast<std::size_t>(arm.street)].halfWidth();
            float reach = 0.0f;
            for (const Arm& other : n.arms) {
                if (&other == &arm)
                    continue;
                const float c = glm::dot(arm.dir, other.dir);
                const float s = std::abs(cross2(arm.dir, other.dir));
                if (s < 0.1f)
                    continue; // straight on: no road crosses there
                const float wo = g.streets[static_cast<std::size_t>(other.street)].halfWidth();
                reach = std::max(reach, (wo + w * std::abs(c)) / s);
            }
            arm.stop = reach + kCrossingGap + kCrossingLength + kStopGap;
        }
    }
}

const Arm& armTo(const Node& n, int street) {
    for (const Arm& a : n.arms)
        if (a.street == street)
            return a;
    return n.arms.front();
}

// A thin painted strip from a to b (ground points), of a width.
void paint(Gen& g, Vec2 a, Vec2 b, float width, const Look& look) {
    const Vec2 d = b - a;
    const float len = glm::length(d);
    if (len < 0.05f)
        return;
    const Vec2 c = 0.5f * (a + b);
    g.box(onGround(c, kMarkingY * 0.5f), {width, kMarkingY, len}, yawOf(d / len), look, Drawn);
}

void dashed(Gen& g, Vec2 a, Vec2 b, float dash, float gap, const Look& look) {
    const Vec2 d = b - a;
    const float len = glm::length(d);
    if (len <= dash)
        return;
    const Vec2 u = d / len;
    const int count = static_cast<int>((len + gap) / (dash + gap));
    const float lead = 0.5f * (len - (static_cast<float>(count) * (dash + gap) - gap));
    for (int k = 0; k < count; ++k) {
        const float t = lead + static_cast<float>(k) * (dash + gap);
        paint(g, a + u * t, a + u * (t + dash), kLineWidth, look);
    }
}

void markStreets(Gen& g) {
    for (std::size_t s = 0; s < g.streets.size(); ++s) {
        const Street& st = g.streets[s];
        const Node& na = g.nodes[static_cast<std::size_t>(st.a)];
        const Node& nb = g.nodes[static_cast<std::size_t>(st.b)];
        const Arm& armA = armTo(na, static_cast<int>(s));
        const Arm& armB = armTo(nb, static_cast<int>(s));
        const Vec2 u = armA.dir;
        const Vec2 right(u.y, -u.x); // right of a→b
        const Vec2 from = na.at + u * armA.stop, to = nb.at - u * armB.stop;
        const StreetKind& k = *st.kind;
        if (glm::dot(to - from, u) <= 1.0f)
            continue;
        if (k.lanes >= 2) {
            for (float side : {-1.0f, 1.0f}) {
                paint(g, from + right * (0.12f * side), to + right * (0.12f * side), kLineWidth, kYellow);
                for (int lane = 1; lane < k.lanes; ++lane) {
                    const float off = side * k.laneWidth * static_cast<float>(lane);
                    dashed(g, from + right * off, to + right * off, 3.0f, 6.0f, kWhite);
                }
            }
        } else {
            dashed(g, from, to, 3.0f, 4.0f, kWhite);
        }
        if (k.parking > 0.0f)
            for (float side : {-1.0f, 1.0f}) {
                const float off = side * static_cast<float>(k.lanes) * k.laneWidth;
                paint(g, from + right * off, to + right * off, 0.1f, kWhite);
            }
    }
}

// At each end of each street: the zebra crossing (drawn, and marked as a crossing for the
// bake) and the stop line across the lanes arriving there.
void markCrossings(Gen& g) {
    for (const Node& n : g.nodes) {
        for (const Arm& arm : n.arms) {
            const Street& st = g.streets[static_cast<std::size_t>(arm.street)];
            const float w = st.halfWidth();
            const Vec2 u = arm.dir, right(u.y, -u.x);
            const float mid = arm.stop - kStopGap - 0.5f * kCrossingLength;
            const Vec2 centre = n.at + u * mid;
            const Polygon zone = orientedRectangle(centre, right, 2.0f * w + 1.0f, kCrossingLength);
            g.walkable(zone, 0.0f, CityArea::Crossing);
            const float pavement = std::max(g.d.avenue.pavement, g.d.street.pavement);
            g.noProps.push_back(orientedRectangle(centre, right, 2.0f * (w + pavement) + 2.0f, kCrossingLength + 2.0f));
            const int stripes = static_cast<int>((2.0f * w - 0.6f) / 1.0f);
            for (int k = 0; k < stripes; ++k) {
                const float off = -w + 0.55f + static_cast<float>(k) * (2.0f * w - 1.1f) / std::max(1, stripes - 1);
                paint(g, centre + right * off - u * (0.5f * kCrossingLength), centre + right * off + u * (0.5f * kCrossingLength),
                      0.5f, kWhite);
            }
            // Cars arrive on the left of the arm's direction (they drive towards the crossing).
            const float inner = st.kind->lanes >= 2 ? 0.25f : 0.1f;
            const float outer = static_cast<float>(st.kind->lanes) * st.kind->laneWidth;
            const Vec2 line = n.at + u * (arm.stop - 0.2f);
            paint(g, line - right * inner, line - right * outer, 0.4f, kWhite);
        }
    }
}

// Lanes run right of the centre line; lane 0 is next to it.
Vec2 laneOffset(const StreetKind& k, int index, Vec2 dir) {
    const Vec2 right(dir.y, -dir.x);
    return right * ((static_cast<float>(index) + 0.5f) * k.laneWidth);
}

struct StreetLanes {
    std::vector<int> forward;  // a→b, by index
    std::vector<int> backward; // b→a
};

std::vector<StreetLanes> makeStreetLanes(Gen& g) {
    LaneGraph& graph = g.out.lanes;
    std::vector<StreetLanes> byStreet(g.streets.size());
    for (std::size_t s = 0; s < g.streets.size(); ++s) {
        const Street& st = g.streets[s];
        for (int dirSign : {1, -1}) {
            const int from = dirSign > 0 ? st.a : st.b, to = dirSign > 0 ? st.b : st.a;
            const Node& nf = g.nodes[static_cast<std::size_t>(from)];
            const Node& nt = g.nodes[static_cast<std::size_t>(to)];
            const Arm& out = armTo(nf, static_cast<int>(s));
            const Arm& in = armTo(nt, static_cast<int>(s));
            for (int k = 0; k < st.kind->lanes; ++k) {
                Lane lane;
                lane.id = static_cast<int>(graph.lanes.size());
                lane.kind = LaneKind::Street;
                lane.width = st.kind->laneWidth;
                lane.speedLimit = st.kind->speedLimit / 3.6f;
                lane.index = k;
                lane.intersection = to;
                const Vec2 off = laneOffset(*st.kind, k, out.dir);
                lane.centre = {onGround(nf.at + out.dir * out.stop + off), onGround(nt.at - out.dir * in.stop + off)};
                graph.lanes.push_back(lane);
                (dirSign > 0 ? byStreet[s].forward : byStreet[s].backward).push_back(lane.id);
            }
            // Neighbours of one direction, for changing lanes: lane 0 is on the left.
            const std::vector<int>& same = dirSign > 0 ? byStreet[s].forward : byStreet[s].backward;
            for (std::size_t k = 0; k + 1 < same.size(); ++k) {
                graph.lanes[static_cast<std::size_t>(same[k])].right = same[k + 1];
                graph.lanes[static_cast<std::size_t>(same[k + 1])].left = same[k];
            }
        }
    }
    return byStreet;
}

// The lanes arriving at a node along an arm, and those leaving along it.
const std::vector<int>& arriving(const std::vector<StreetLanes>& lanes, const Gen& g, int node, const Arm& arm) {
    const Street& st = g.streets[static_cast<std::size_t>(arm.street)];
    return st.b == node ? lanes[static_cast<std::size_t>(arm.street)].forward
                        : lanes[static_cast<std::size_t>(arm.street)].backward;
}
const std::vector<int>& leaving(const std::vector<StreetLanes>& lanes, const Gen& g, int node, const Arm& arm) {
    const Street& st = g.streets[static_cast<std::size_t>(arm.street)];
    return st.a == node ? lanes[static_cast<std::size_t>(arm.street)].forward
                        : lanes[static_cast<std::size_t>(arm.street)].backward;
}

// A turn's centre line from the end of one lane (a, heading da) to the start of another (b,
// heading db): straight on along the first lane's line towards the corner where the two
// lines meet, round it, and straight out along the second. A right turn rounds the corner
// no wider than a kerb allows (`tightest` metres each way from the corner), so that where a
// crossing is wide (a diagonal avenue meets it) the turn still keeps to the road.
std::vector<Vec3> curve(Vec3 a, Vec3 da, Vec3 b, Vec3 db, float tightest) {
    const Vec2 p(a.x, a.z), q(b.x, b.z), u(da.x, da.z), v(db.x, db.z);
    const float den = cross2(u, v);
    std::vector<Vec3> points{a};
    constexpr int kSteps = 8;
    if (std::abs(den) <= 1e-3f || glm::dot(u, v) > 0.97f) {
        // Straight on (across a lane's width at most): a smooth shift.
        const Vec2 c = 0.5f * (p + q);
        for (int i = 1; i <= kSteps; ++i) {
            const float t = static_cast<float>(i) / kSteps;
            points.push_back(onGround((1 - t) * (1 - t) * p + 2 * (1 - t) * t * c + t * t * q));
        }
        return points;
    }
    const float along = cross2(q - p, v) / den;
    const Vec2 corner = p + u * along;
    const float before = glm::dot(corner - p, u), after = glm::dot(q - corner, v);
    const float reach = std::max(0.0f, std::min({before, after, tightest}));
    const Vec2 in = corner - u * reach, out = corner + v * reach;
    if (before - reach > 0.05f)
        points.push_back(onGround(in));
    for (int i = 1; i < kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps;
        points.push_back(onGround((1 - t) * (1 - t) * in + 2 * (1 - t) * t * corner + t * t * out));
    }
    if (after - reach > 0.05f)
        points.push_back(onGround(out));
    points.push_back(b);
    return points;
}

// Which rule the lanes of an arm keep at a node, and the light phase of the arm.
void setRules(Gen& g, int node, const std::vector<StreetLanes>& lanes) {
    const Node& n = g.nodes[static_cast<std::size_t>(node)];
    Intersection& x = g.out.lanes.intersections[static_cast<std::size_t>(node)];
    int avenues = 0;
    bool crossingAvenues = false;
    for (const Arm& a : n.arms) {
        if (g.streets[static_cast<std::size_t>(a.street)].kind != &g.d.avenue)
            continue;
        ++avenues;
        for (const Arm& b : n.arms)
            if (&a != &b && g.streets[static_cast<std::size_t>(b.street)].kind == &g.d.avenue &&
                std::abs(cross2(a.dir, b.dir)) > 0.5f)
                crossingAvenues = true;
    }
    const bool lights = n.arms.size() >= 3 && crossingAvenues;
    std::vector<int> groups;
    for (const Arm& a : n.arms) {
        const Street& st = g.streets[static_cast<std::size_t>(a.street)];
        StopRule rule = StopRule::None;
        int group = 0;
        if (lights) {
            rule = StopRule::Lights;
            group = st.diagonal ? 2 : (std::abs(a.dir.x) > std::abs(a.dir.y) ? 0 : 1);
            if (!contains(groups, group))
                groups.push_back(group);
        } else if (n.arms.size() >= 3) {
            // An avenue has way over the streets that meet it. Where streets alone meet, a
            // T-junction's stem gives way to the road running through; four streets all stop.
            const bool through = std::any_of(n.arms.begin(), n.arms.end(), [&](const Arm& o) {
                return &o != &a && glm::dot(o.dir, a.dir) < -0.95f;
            });
            if (avenues > 0)
                rule = st.kind == &g.d.avenue ? StopRule::None : StopRule::Stop;
            else if (n.arms.size() == 3)
                rule = through ? StopRule::None : StopRule::GiveWay;
            else
                rule = StopRule::Stop;
        }
        for (int id : arriving(lanes, g, node, a)) {
            Lane& l = g.out.lanes.lanes[static_cast<std::size_t>(id)];
            l.rule = rule;
            l.phase = group;
        }
    }
    std::sort(groups.begin(), groups.end());
    x.control = lights ? StopRule::Lights : StopRule::None;
    x.phases = std::max<int>(1, static_cast<int>(groups.size()));
    for (const Arm& a : n.arms)
        for (int id : arriving(lanes, g, node, a)) {
            Lane& l = g.out.lanes.lanes[static_cast<std::size_t>(id)];
            if (lights)
                l.phase = static_cast<int>(std::find(groups.begin(), groups.end(), l.phase) - groups.begin());
            else if (l.rule == StopRule::Stop || l.rule == StopRule::GiveWay)
                x.control = StopRule::Stop;
            x.incoming.push_back(id);
        }
}

void makeTurns(Gen& g, const std::vector<StreetLanes>& lanes) {
    LaneGraph& graph = g.out.lanes;
    graph.intersections.resize(g.nodes.size());
    for (std::size_t ni = 0; ni < g.nodes.size(); ++ni) {
        const int node = static_cast<int>(ni);
        const Node& n = g.nodes[ni];
        graph.intersections[ni].position = onGround(n.at);
        setRules(g, node, lanes);
        for (const Arm& in : n.arms) {
            const Vec2 travel = -in.dir;
            for (int laneId : arriving(lanes, g, node, in)) {
                const Lane source = graph.lanes[static_cast<std::size_t>(laneId)];
                const int count = static_cast<int>(arriving(lanes, g, node, in).size());
                struct Option {
                    const Arm* arm;
                    LaneTurn turn;
                };
                std::vector<Option> options, allowed;
                for (const Arm& outArm : n.arms) {
                    if (outArm.street == in.street)
                        continue;
                    const float side = cross2(travel, outArm.dir);
                    const float ahead = glm::dot(travel, outArm.dir);
                    const LaneTurn turn =
                        ahead > 0.85f ? LaneTurn::Straight : (side > 0.0f ? LaneTurn::Left : LaneTurn::Right);
                    options.push_back({&outArm, turn});
                    const bool inner = source.index == 0, kerb = source.index == count - 1;
                    if (count == 1 || turn == LaneTurn::Straight || (turn == LaneTurn::Left && inner) ||
                        (turn == LaneTurn::Right && kerb))
                        allowed.push_back(options.back());
                }
                if (allowed.empty())
                    allowed = options;
                if (allowed.empty()) {
                    // A crossing with one street only: turn round.
                    allowed.push_back({&in, LaneTurn::UTurn});
                }
                for (const Option& o : allowed) {
                    const std::vector<int>& targets = leaving(lanes, g, node, *o.arm);
                    if (targets.empty())
                        continue;
                    const int targetCount = static_cast<int>(targets.size());
                    int index = std::min(source.index, targetCount - 1);
                    if (o.turn == LaneTurn::Left)
                        index = 0;
                    else if (o.turn == LaneTurn::Right)
                        index = targetCount - 1;
                    const int target = targets[static_cast<std::size_t>(index)];
                    const Lane& t = graph.lanes[static_cast<std::size_t>(target)];
                    Lane turn;
                    turn.id = static_cast<int>(graph.lanes.size());
                    turn.kind = LaneKind::Turn;
                    turn.width = std::min(source.width, t.width);
                    turn.speedLimit = o.turn == LaneTurn::Straight ? std::min(source.speedLimit, t.speedLimit) : 5.5f;
                    turn.intersection = node;
                    turn.turn = o.turn;
                    const float tightest = o.turn == LaneTurn::Right ? kRightTurnReach : 1e9f;
                    turn.centre =
                        curve(source.centre.back(), onGround(travel), t.centre.front(), onGround(o.arm->dir), tightest);
                    turn.next = {target};
                    graph.lanes[static_cast<std::size_t>(laneId)].next.push_back(turn.id);
                    graph.lanes.push_back(std::move(turn));
                }
            }
        }
    }
}

void carSpawns(Gen& g) {
    for (const Lane& l : g.out.lanes.lanes) {
        if (l.kind != LaneKind::Street)
            continue;
        const float len = g.out.lanes.length(l.id);
        if (len < 20.0f)
            continue;
        if (const auto p = g.out.lanes.pointAt(l.id, 0.5f * len))
            g.out.carSpawns.push_back({p->position, yawOf({p->direction.x, p->direction.z}), l.id});
    }
}

} // namespace

void buildStreets(Gen& g) {
    makeNodes(g);
    makeStreets(g);
    placeStopLines(g);
    markStreets(g);
    markCrossings(g);
    makeTurns(g, makeStreetLanes(g));
    carSpawns(g);
}

} // namespace engine::citygen
