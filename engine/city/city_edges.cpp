// The edges of the city: the pavement on the far side of the outer streets, the waterfront
// (a quay promenade with a railing above the river, and the far bank), the grass outskirts
// on the other sides and the old city wall that closes the land off.
#include "engine/city/city_gen.h"

#include <algorithm>
#include <cmath>

namespace engine::citygen {
namespace {

const Color kPavement{0.58f, 0.57f, 0.54f};
const Color kPromenade{0.66f, 0.60f, 0.52f};
const Color kKerb{0.70f, 0.69f, 0.66f};
const Color kGrass{0.34f, 0.46f, 0.27f};
const Color kFarGrass{0.32f, 0.42f, 0.26f};
const Color kWater{0.14f, 0.30f, 0.44f};
const Color kQuay{0.45f, 0.43f, 0.40f};
const Color kRail{0.20f, 0.22f, 0.25f};
const Color kWallStone{0.55f, 0.50f, 0.44f};

bool contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

struct Edges {
    float roadW, roadE, roadS, roadN; // outer edges of the outer streets' roads
    float reachW, reachE, reachS, reachN; // outer edges of the pavements (and promenade)
    float pavW, pavE, pavS, pavN;
};

Edges edgesOf(const Gen& g) {
    const CityDescription& d = g.d;
    auto kind = [&](bool alongZ, int line) -> const StreetKind& {
        return contains(alongZ ? d.avenueLinesX : d.avenueLinesZ, line) ? d.avenue : d.street;
    };
    const StreetKind &w = kind(true, 0), &e = kind(true, d.columnCount()), &s = kind(false, 0),
                     &n = kind(false, d.rowCount());
    auto extra = [&](Side side) {
        return d.waterfront.present && d.waterfront.side == side ? d.waterfront.promenade : 0.0f;
    };
    Edges x;
    x.roadW = d.lineX(0) - w.halfWidth();
    x.roadE = d.lineX(d.columnCount()) + e.halfWidth();
    x.roadS = d.lineZ(0) - s.halfWidth();
    x.roadN = d.lineZ(d.rowCount()) + n.halfWidth();
    x.pavW = w.pavement;
    x.pavE = e.pavement;
    x.pavS = s.pavement;
    x.pavN = n.pavement;
    x.reachW = x.roadW - w.pavement - extra(Side::West);
    x.reachE = x.roadE + e.pavement + extra(Side::East);
    x.reachS = x.roadS - s.pavement - extra(Side::South);
    x.reachN = x.roadN + n.pavement + extra(Side::North);
    return x;
}

// The strip of pavement (and promenade) beyond one outer street: its outline, and the kerb edge
// (a to b, the road on its right).
struct Strip {
    Side side;
    Polygon pavement, promenade;
    Vec2 kerbA, kerbB;
    Vec2 outward;
};

std::vector<Strip> strips(const Gen& g, const Edges& x) {
    const WaterfrontEntry& w = g.d.waterfront;
    auto water = [&](Side s) { return w.present && w.side == s; };
    std::vector<Strip> out;
    auto add = [&](Side s, Vec2 lo, Vec2 hi, Vec2 kerbA, Vec2 kerbB, Vec2 outward, float pavementWidth) {
        Strip strip{s, {}, {}, kerbA, kerbB, outward};
        if (water(s)) {
            // The pavement next to the road, the promenade beyond it.
            Vec2 plo = lo, phi = hi, qlo = lo, qhi = hi;
            if (outward.x < 0) {
                plo.x = kerbA.x - pavementWidth;
                qhi.x = plo.x;
            } else if (outward.x > 0) {
                phi.x = kerbA.x + pavementWidth;
                qlo.x = phi.x;
            } else if (outward.y < 0) {
                plo.y = kerbA.y - pavementWidth;
                qhi.y = plo.y;
            } else {
                phi.y = kerbA.y + pavementWidth;
                qlo.y = phi.y;
            }
            strip.pavement = rectangle(plo, phi);
            strip.promenade = rectangle(qlo, qhi);
        } else {
            strip.pavement = rectangle(lo, hi);
        }
        out.push_back(std::move(strip));
    };
    add(Side::South, {x.reachW, x.reachS}, {x.reachE, x.roadS}, {x.roadE, x.roadS}, {x.roadW, x.roadS}, {0, -1}, x.pavS);
    add(Side::North, {x.reachW, x.roadN}, {x.reachE, x.reachN}, {x.roadW, x.roadN}, {x.roadE, x.roadN}, {0, 1}, x.pavN);
    // The west and east strips reach a metre into the south and north ones, so that the bevels
    // of their colliders' edges lie on the other's flat top where they meet.
    add(Side::West, {x.reachW, x.roadS - 1.0f}, {x.roadW, x.roadN + 1.0f}, {x.roadW, x.roadS}, {x.roadW, x.roadN},
        {-1, 0}, x.pavW);
    add(Side::East, {x.roadE, x.roadS - 1.0f}, {x.reachE, x.roadN + 1.0f}, {x.roadE, x.roadN}, {x.roadE, x.roadS},
        {1, 0}, x.pavE);
    return out;
}

void outerPavement(Gen& g, const Strip& s) {
    const int group = g.newGroup();
    // The pavement and the promenade beyond it are one slab to walk on, paved in two colours.
    const bool quay = !s.promenade.empty();
    g.slab(s.pavement, -0.05f, kPavementTop, {kPavement, false}, CityArea::Pavement, !quay, group);
    g.out.map.shapes.push_back({MapFeature::Pavement, s.pavement});
    if (quay) {
        g.slab(s.promenade, -0.05f, kPavementTop, {kPromenade, false}, CityArea::Pavement, false, group);
        g.out.map.shapes.push_back({MapFeature::Plaza, s.promenade});
        Vec2 lo = s.pavement.front(), hi = lo;
        for (const Polygon* p : {&s.pavement, &s.promenade})
            for (const Vec2& v : *p) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
        g.out.slabs.push_back({rectangle(lo, hi), -0.05f, kPavementTop, 0.45f, 0, group});
    }
    // Kerb stones and lamps along the road side (the corner squares have none: they are
    // beyond the crossings).
    const Vec2 a = s.kerbA, e = s.kerbB;
    const float len = glm::length(e - a);
    const Vec2 u = (e - a) / len;
    g.box(onGround(0.5f * (a + e) + s.outward * 0.15f, 0.085f), {0.3f, 0.17f, len}, yawOf(u), {kKerb, false}, Drawn);
    for (float t = 13.0f; t < len - 8.0f; t += 26.0f) {
        const Vec2 at = a + u * t + s.outward * 0.7f;
        if (g.clearOfNoProps(at, 0.6f))
            lamp(g, at, s.outward * -1.0f, kPavementTop, group);
    }
}

void waterfront(Gen& g, const Strip& s, const Edges& x) {
    const WaterfrontEntry& w = g.d.waterfront;
    const int group = g.newGroup();
    Rng rng(mixSeed(g.d.seed, 400));
    // The quay line runs along the promenade's outer edge, across the outskirts to the walls.
    const float margin = g.d.outskirts + 3.0f;
    Vec2 a(0.0f), e(0.0f);
    if (s.side == Side::North) {
        a = {x.reachW - margin, x.reachN};
        e = {x.reachE + margin, x.reachN};
    } else if (s.side == Side::South) {
        a = {x.reachE + margin, x.reachS};
        e = {x.reachW - margin, x.reachS};
    } else if (s.side == Side::West) {
        a = {x.reachW, x.reachS - margin};
        e = {x.reachW, x.reachN + margin};
    } else {
        a = {x.reachE, x.reachN + margin};
        e = {x.reachE, x.reachS - margin};
    }
    const float len = glm::length(e - a);
    const Vec2 u = (e - a) / len, out = s.outward;
    const float yaw = yawOf(u);
    // Railing: posts, a top rail and a middle rail, one collider along it.
    for (float t = 0.0f; t <= len; t += 2.5f)
        g.box(onGround(a + u * t - out * 0.2f, kPavementTop + 0.55f), {0.1f, 1.1f, 0.1f}, 0.0f, {kRail}, Drawn);
    g.box(onGround(0.5f * (a + e) - out * 0.2f, kPavementTop + 1.08f), {0.08f, 0.06f, len}, yaw, {kRail}, Drawn);
    g.box(onGround(0.5f * (a + e) - out * 0.2f, kPavementTop + 0.6f), {0.05f, 0.05f, len}, yaw, {kRail}, Drawn);
    g.unseen(onGround(0.5f * (a + e) - out * 0.2f, kPavementTop + 0.7f), {0.25f, 1.4f, len}, yaw, Solidly, group);
    // The quay wall down to the water, the river, its bed, the far bank.
    const float depth = kPavementTop - w.level + 2.0f;
    g.box(onGround(0.5f * (a + e) + out * 0.5f, kPavementTop - 0.5f * depth), {1.0f, depth, len + 2.0f * margin}, yaw,
          {kQuay}, Collides);
    const Vec2 mid = 0.5f * (a + e) + out * (1.0f + 0.5f * w.water);
    const float across = w.water, along = len + 1200.0f;
    Mat4 plane(1.0f);
    const Vec2 ax = std::abs(out.x) > 0.5f ? Vec2(across, along) : Vec2(along, across);
    plane[0].x = ax.x;
    plane[2].z = ax.y;
    plane[3] = Vec4(mid.x, w.level, mid.y, 1.0f);
    g.piece(MeshKind::Plane, plane, {kWater, false, SurfaceStyle::Plain, Color(0.03f, 0.06f, 0.09f)});
    g.out.boxes.push_back({onGround(mid, w.level - 2.5f), {ax.x, 1.0f, ax.y}, kIdentity, 10, group});
    g.out.map.shapes.push_back({MapFeature::Water, rectangle(mid - 0.5f * ax, mid + 0.5f * ax)});
    const Vec2 bank = 0.5f * (a + e) + out * (1.0f + w.water + 60.0f);
    const Vec2 bankSize = std::abs(out.x) > 0.5f ? Vec2(120.0f, along) : Vec2(along, 120.0f);
    g.box(onGround(bank, 0.5f * w.level), {bankSize.x, 2.0f - w.level, bankSize.y}, 0.0f, {kFarGrass, false}, Drawn);
    for (int k = 0; k < 60; ++k) {
        const Vec2 p = 0.5f * (a + e) + u * rng.range(-0.5f * along * 0.6f, 0.5f * along * 0.6f) +
                       out * (1.0f + w.water + rng.range(8.0f, 100.0f));
        tree(g, rng, p, 1.0f, rng.range(1.2f, 2.0f), group);
    }
    // Benches looking over the water, and trees, along the promenade.
    const float pav = s.side == Side::North ? x.pavN : s.side == Side::South ? x.pavS : s.side == Side::West ? x.pavW : x.pavE;
    const Vec2 pa = s.kerbA, pe = s.kerbB;
    const float plen = glm::length(pe - pa);
    const Vec2 pu = (pe - pa) / plen;
    for (float t = 20.0f; t < plen - 20.0f; t += 40.0f) {
        const Vec2 at = pa + pu * t + out * (pav + w.promenade - 2.2f);
        bench(g, at, yawOf(out), kPavementTop, group);
        const Vec2 treeAt = pa + pu * (t + 20.0f) + out * (pav + 3.0f);
        tree(g, rng, treeAt, kPavementTop, 1.0f, group);
    }
    g.landmark("waterfront", onGround(pa + pu * (0.62f * plen) + out * (pav + 0.6f * w.promenade), kPavementTop),
               yawOf(out), "on the quay promenade, looking over the river");
}

// Grass beyond the outer pavement and the city wall at the land's edge.
void outskirts(Gen& g, Side side, const Edges& x) {
    const float o = g.d.outskirts;
    if (o <= 0.0f)
        return;
    const WaterfrontEntry& w = g.d.waterfront;
    auto water = [&](Side s) { return w.present && w.side == s; };
    Vec2 lo(0.0f), hi(0.0f);
    const float west = water(Side::West) ? x.reachW : x.reachW - o, east = water(Side::East) ? x.reachE : x.reachE + o;
    switch (side) {
    case Side::South:
        lo = {west, x.reachS - o};
        hi = {east, x.reachS};
        break;
    case Side::North:
        lo = {west, x.reachN};
        hi = {east, x.reachN + o};
        break;
    case Side::West:
        lo = {x.reachW - o, x.reachS};
        hi = {x.reachW, x.reachN};
        break;
    case Side::East:
        lo = {x.reachE, x.reachS};
        hi = {x.reachE + o, x.reachN};
        break;
    }
    // The west and east bands reach the water's edge where a river runs along south or north.
    if (side == Side::West || side == Side::East) {
        if (!water(Side::South))
            lo.y = x.reachS;
        if (!water(Side::North))
            hi.y = x.reachN;
    }
    const Polygon band = rectangle(lo, hi);
    Mat4 grass(1.0f);
    grass[0].x = hi.x - lo.x;
    grass[2].z = hi.y - lo.y;
    grass[3] = Vec4(0.5f * (lo.x + hi.x), 0.0f, 0.5f * (lo.y + hi.y), 1.0f);
    g.piece(MeshKind::Plane, grass, {kGrass, false});
    g.walkable(band, 0.0f, CityArea::Ground);
    g.out.map.shapes.push_back({MapFeature::Land, band});
    const int group = g.newGroup();
    Rng rng(mixSeed(g.d.seed, 500, static_cast<std::uint64_t>(side)));
    const float area = (hi.x - lo.x) * (hi.y - lo.y);
    for (int k = 0; k < static_cast<int>(area / 900.0f); ++k) {
        const Vec2 p(rng.range(lo.x + 4.0f, hi.x - 4.0f), rng.range(lo.y + 4.0f, hi.y - 4.0f));
        if (g.clearOfFootprints(p, 3.0f))
            tree(g, rng, p, 0.0f, rng.range(1.0f, 1.5f), group);
    }
    // The wall along the outer edge.
    Vec2 a(0.0f), e(0.0f);
    switch (side) {
    case Side::South:
        a = {lo.x, lo.y};
        e = {hi.x, lo.y};
        break;
    case Side::North:
        a = {lo.x, hi.y};
        e = {hi.x, hi.y};
        break;
    case Side::West:
        a = {lo.x, lo.y};
        e = {lo.x, hi.y};
        break;
    case Side::East:
        a = {hi.x, lo.y};
        e = {hi.x, hi.y};
        break;
    }
    const Vec2 outward = side == Side::South ? Vec2(0, -1) : side == Side::North ? Vec2(0, 1) : side == Side::West ? Vec2(-1, 0) : Vec2(1, 0);
    const float len = glm::length(e - a);
    g.box(onGround(0.5f * (a + e) + outward * 0.3f, 1.2f), {0.6f, 2.4f, len + 1.2f}, yawOf((e - a) / len),
          {kWallStone}, Solidly, group);
    // Fields beyond the wall, to the horizon.
    // Lying along the wall's outer face, and past the corners (the neighbouring sides' fields
    // overlap there at the same height, which is invisible).
    const Vec2 far = 0.5f * (a + e) + outward * 400.6f;
    const Vec2 size = std::abs(outward.x) > 0.5f ? Vec2(800.0f, len + 1600.0f) : Vec2(len + 1600.0f, 800.0f);
    Mat4 plane(1.0f);
    plane[0].x = size.x;
    plane[2].z = size.y;
    plane[3] = Vec4(far.x, 0.0f, far.y, 1.0f);
    g.piece(MeshKind::Plane, plane, {kFarGrass, false});
}

} // namespace

void buildEdges(Gen& g) {
    const Edges x = edgesOf(g);
    for (const Strip& s : strips(g, x)) {
        outerPavement(g, s);
        if (!s.promenade.empty())
            waterfront(g, s, x);
        else
            outskirts(g, s.side, x);
    }
    // The roads on the map, under everything else.
    g.out.map.shapes.push_back({MapFeature::Road, rectangle({x.roadW, x.roadS}, {x.roadE, x.roadN})});
}

} // namespace engine::citygen
