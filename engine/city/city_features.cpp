// The blocks given over to one use: the plaza (a flush square with a fountain, a statue,
// trees and benches, and a row of buildings facing it), the parks, the car park (bays,
// parked cars, a canopy on pillars, crates) and the warehouse (a fenced yard, the shed with
// its floor, crates, racks and a raised catwalk with stairs).
#include "engine/city/city_gen.h"

#include <algorithm>
#include <cmath>

namespace engine::citygen {
namespace {

const Color kGrass{0.30f, 0.47f, 0.24f};
const Color kGravel{0.66f, 0.60f, 0.48f};
const Color kStone{0.62f, 0.60f, 0.56f};
const Color kWater{0.16f, 0.34f, 0.50f};
const Color kPlazaInlay{0.80f, 0.75f, 0.64f};
const Color kCarParkTop{0.26f, 0.27f, 0.29f};
const Color kConcrete{0.55f, 0.54f, 0.52f};
const Color kShed{0.46f, 0.50f, 0.52f};
const Color kShedFloor{0.56f, 0.55f, 0.52f};
const Color kSteel{0.30f, 0.34f, 0.40f};
const Color kRackOrange{0.85f, 0.45f, 0.12f};
const Color kFence{0.40f, 0.42f, 0.44f};
const Color kLine{0.86f, 0.86f, 0.82f};
const Color kHangingLight{1.0f, 0.92f, 0.75f};

void bounds(const Polygon& p, Vec2& lo, Vec2& hi) {
    lo = hi = p.front();
    for (const Vec2& v : p) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
}

Rng blockRng(const Gen& g, const Block& b, int salt) {
    return Rng(mixSeed(g.d.seed, static_cast<std::uint64_t>(b.coord.column), static_cast<std::uint64_t>(b.coord.row),
                       static_cast<std::uint64_t>(100 + salt)));
}

void mapShape(Gen& g, MapFeature f, const Polygon& p) {
    g.out.map.shapes.push_back({f, p});
}

// A ring of n boxes around a centre: the rim of a fountain or a pond.
void rim(Gen& g, Vec2 c, float radius, float height, float base, int n, const Color& color, int group) {
    for (int k = 0; k < n; ++k) {
        const float a = 360.0f * static_cast<float>(k) / static_cast<float>(n);
        const Vec2 dir = dirOf(a);
        const float side = 2.0f * radius * std::tan(3.14159265f / static_cast<float>(n)) + 0.05f;
        g.box(onGround(c + dir * radius, base + 0.5f * height), {side, height, 0.45f}, a, {color}, Solidly, group);
    }
}

void fountain(Gen& g, Vec2 c, float base, int group) {
    rim(g, c, 4.0f, 0.6f, base, 12, kStone, group);
    g.cylinder(onGround(c, base + 0.05f), 7.8f, 0.1f, {kWater, false, SurfaceStyle::Plain, Color(0.02f, 0.05f, 0.08f)},
               Drawn);
    g.cylinder(onGround(c, base + 1.1f), 0.8f, 2.2f, {kStone}, Solidly, group);
    g.cylinder(onGround(c, base + 2.3f), 2.4f, 0.3f, {kStone}, Drawn);
    g.sphere(onGround(c, base + 2.9f), 0.9f, {Color(0.75f, 0.85f, 0.95f), false, SurfaceStyle::Plain, Color(0.2f, 0.25f, 0.3f)});
    g.unseen(onGround(c, base + 0.6f), {7.0f, 1.2f, 7.0f}, 0.0f, Blocks, group);
}

void statue(Gen& g, Vec2 c, float base, float facing, int group) {
    g.box(onGround(c, base + 1.0f), {2.6f, 2.0f, 2.6f}, facing, {kStone}, Solidly, group);
    g.box(onGround(c, base + 2.1f), {2.9f, 0.2f, 2.9f}, facing, {scaled(kStone, 0.9f)}, Drawn, group);
    const Color bronze{0.36f, 0.30f, 0.20f};
    g.cylinder(onGround(c, base + 3.2f), 0.7f, 2.0f, {bronze}, Drawn);
    g.sphere(onGround(c, base + 4.5f), 0.6f, {bronze});
    g.box(onGround(c + dirOf(facing + 90.0f) * 0.55f, base + 3.9f), {0.25f, 0.25f, 1.2f}, facing + 90.0f, {bronze},
          Drawn, group);
}

void plaza(Gen& g, const Block& b) {
    Rng rng = blockRng(g, b, 1);
    const float base = 0.02f;
    Vec2 lo, hi;
    bounds(b.lot, lo, hi);
    mapShape(g, MapFeature::Plaza, b.kerb);
    // The row of buildings along the north side faces the square.
    const float rowFront = hi.y - b.entry->buildingRow;
    if (b.entry->buildingRow > 4.0f) {
        const DistrictStyle& style = b.district->style;
        float x = lo.x;
        while (hi.x - x > 4.0f) {
            float w = rng.range(style.frontage);
            if (hi.x - x - w < style.frontage.x)
                w = hi.x - x;
            building(g, rng, style, Frame({x + 0.5f * w, rowFront}, {1.0f, 0.0f}), w, b.entry->buildingRow, b.group);
            x += w;
        }
    }
    // An inlaid square of lighter paving in the middle of the open part.
    const Vec2 centre(0.5f * (lo.x + hi.x), 0.5f * (lo.y + rowFront));
    const float half = 0.5f * std::min(hi.x - lo.x, rowFront - lo.y) - 6.0f;
    g.overlay(rectangle(centre - Vec2(half), centre + Vec2(half)), base + 0.01f, {kPlazaInlay}, std::nullopt);
    // Paving joints across the square every 6 m.
    const Look joint{scaled(kPlazaInlay, 0.82f), false};
    for (float x = lo.x + 3.0f; x < hi.x - 1.0f; x += 6.0f)
        g.box(onGround({x, 0.5f * (lo.y + rowFront)}, base + 0.03f), {0.08f, 0.02f, rowFront - lo.y}, 0.0f, joint, Drawn);
    for (float z = lo.y + 3.0f; z < rowFront - 1.0f; z += 6.0f)
        g.box(onGround({0.5f * (lo.x + hi.x), z}, base + 0.03f), {hi.x - lo.x, 0.02f, 0.08f}, 0.0f, joint, Drawn);
    g.landmark("plaza", onGround(centre, base), 0.0f, "the middle of the plaza");

    // What stands on the square is placed off the middle and off its cross axes, which are
    // kept as open walks.
    const Vec2 east = centre + Vec2(0.24f * (hi.x - lo.x), 0.2f * (rowFront - lo.y));
    fountain(g, east, base, b.group);
    for (int k = 0; k < 4; ++k) {
        const float a = 45.0f + 90.0f * static_cast<float>(k);
        bench(g, east + dirOf(a) * 7.2f, a + 180.0f, base, b.group);
    }
    statue(g, centre + Vec2(-0.32f * (hi.x - lo.x), 0.26f * (rowFront - lo.y)), base, 90.0f, b.group);
    // Trees in planters along the west, east and south edges, benches between them.
    const float inset = 3.5f;
    for (float t : {0.15f, 0.38f, 0.62f, 0.85f}) {
        const float z = lo.y + t * (rowFront - lo.y - 4.0f);
        for (float x : {lo.x + inset, hi.x - inset}) {
            g.box(onGround({x, z}, base + 0.3f), {2.0f, 0.6f, 2.0f}, 0.0f, {kStone}, Solidly, b.group);
            tree(g, rng, {x, z}, base + 0.6f, 1.1f, b.group);
        }
        const float x = lo.x + t * (hi.x - lo.x);
        g.box(onGround({x, lo.y + inset}, base + 0.3f), {2.0f, 0.6f, 2.0f}, 0.0f, {kStone}, Solidly, b.group);
        tree(g, rng, {x, lo.y + inset}, base + 0.6f, 1.1f, b.group);
    }
    for (float t : {0.27f, 0.73f}) {
        const float z = lo.y + t * (rowFront - lo.y - 4.0f);
        bench(g, {lo.x + inset, z}, 90.0f, base, b.group);
        bench(g, {hi.x - inset, z}, -90.0f, base, b.group);
    }
    for (const Vec2& p : {Vec2(lo.x + inset, rowFront - 3.0f), Vec2(hi.x - inset, rowFront - 3.0f),
                          Vec2(lo.x + inset, lo.y + 12.0f), Vec2(hi.x - inset, lo.y + 12.0f)})
        lamp(g, p, {0.0f, 1.0f}, base, b.group);
    // Bollards along the kerb keep cars off the flush square.
    for (std::size_t i = 0; i < b.kerb.size(); ++i) {
        const Vec2 a = b.kerb[i], e = b.kerb[(i + 1) % b.kerb.size()];
        const float len = glm::length(e - a);
        const Vec2 n = inwardNormal(b.kerb, i);
        for (float t = 1.2f; t < len - 1.0f; t += 2.4f) {
            const Vec2 p = a + (e - a) * (t / len) + n * 0.5f;
            if (g.clearOfNoProps(p, 0.3f))
                bollard(g, p, base, b.group);
        }
    }
}

// A park: grass behind the pavement, two crossing gravel paths, a pond, trees and benches.
void park(Gen& g, const Block& b) {
    Rng rng = blockRng(g, b, 2);
    const float base = kPavementTop;
    Vec2 lo, hi;
    bounds(b.lot, lo, hi);
    const Vec2 c = 0.5f * (lo + hi);
    g.overlay(b.lot, base + 0.01f, {kGrass}, CityArea::Park);
    mapShape(g, MapFeature::Park, b.lot);
    const float path = 3.5f;
    g.overlay(rectangle({c.x - 0.5f * path, lo.y}, {c.x + 0.5f * path, hi.y}), base + 0.04f, {kGravel}, CityArea::Park);
    g.overlay(rectangle({lo.x, c.y - 0.5f * path}, {hi.x, c.y + 0.5f * path}), base + 0.041f, {kGravel}, CityArea::Park);
    const Vec2 pond = c + Vec2(-0.22f * (hi.x - lo.x), 0.22f * (hi.y - lo.y));
    Polygon water;
    for (int k = 0; k < 12; ++k)
        water.push_back(pond + dirOf(90.0f - 30.0f * static_cast<float>(k)) * 7.0f);
    g.overlay(water, base + 0.07f, {kWater, false, SurfaceStyle::Plain, Color(0.02f, 0.04f, 0.07f)}, std::nullopt);
    rim(g, pond, 7.2f, 0.45f, base, 16, kStone, b.group);
    g.unseen(onGround(pond, base + 0.3f), {12.0f, 0.6f, 12.0f}, 0.0f, Blocks, b.group);
    g.landmark(b.entry->name, onGround(c, base), 0.0f, "where the paths of the park " + b.entry->name + " cross");
    // Trees scattered clear of the paths and the pond.
    int placed = 0;
    for (int attempt = 0; attempt < 400 && placed < 34; ++attempt) {
        const Vec2 p(rng.range(lo.x + 3.0f, hi.x - 3.0f), rng.range(lo.y + 3.0f, hi.y - 3.0f));
        if (std::abs(p.x - c.x) < path + 1.5f || std::abs(p.y - c.y) < path + 1.5f || glm::length(p - pond) < 11.0f ||
            !g.clearOfFootprints(p, 3.5f))
            continue;
        tree(g, rng, p, base, rng.range(0.9f, 1.4f), b.group);
        ++placed;
    }
    for (float t : {-0.3f, 0.3f}) {
        bench(g, {c.x + path, c.y + t * (hi.y - lo.y)}, -90.0f, base, b.group);
        bench(g, {c.x + t * (hi.x - lo.x), c.y - path}, 0.0f, base, b.group);
        lamp(g, {c.x - path + 0.3f, c.y + t * (hi.y - lo.y) + 6.0f}, {1.0f, 0.0f}, base, b.group);
    }
}

// Rows of bays across a car park (cars nose to nose), aisles between them, and the cars parked
// in some of them.
struct Bays {
    float x0 = 0.0f, x1 = 0.0f, width = 2.7f, depth = 5.2f;
    std::vector<float> fronts; // z of each row's painted front line
    std::vector<Vec2> cars;
};

Bays parkingBays(Gen& g, Rng& rng, const Block& b, Vec2 lo, Vec2 hi) {
    const float base = kPavementTop, aisle = 7.5f;
    Bays out;
    out.x0 = lo.x + 2.0f;
    out.x1 = hi.x - 2.0f;
    const float bayW = out.width, bayD = out.depth, x0 = out.x0;
    const int count = static_cast<int>((out.x1 - out.x0) / bayW);
    std::vector<float> facing;
    for (float z = lo.y + 2.0f + aisle; z + 2.0f * bayD < hi.y - 2.0f; z += 2.0f * bayD + aisle) {
        out.fronts.push_back(z);
        facing.push_back(180.0f);
        out.fronts.push_back(z + 2.0f * bayD);
        facing.push_back(0.0f);
    }
    for (std::size_t r = 0; r < out.fronts.size(); ++r) {
        const float front = out.fronts[r];
        const float dir = facing[r] == 180.0f ? 1.0f : -1.0f; // from the front line into the bay
        for (int k = 0; k <= count; ++k)
            g.box(onGround({x0 + static_cast<float>(k) * bayW, front + dir * 0.5f * bayD}, base + 0.025f),
                  {0.12f, 0.02f, bayD}, 0.0f, {kLine, false}, Drawn);
        for (int k = 0; k < count; ++k) {
            const Vec2 at(x0 + (static_cast<float>(k) + 0.5f) * bayW, front + dir * 0.5f * bayD);
            if (rng.chance(0.55f)) {
                parkedCar(g, rng, at, facing[r], base, b.group);
                out.cars.push_back(at);
            }
        }
    }
    return out;
}

// The car park: bays in rows behind a low wall with the way in on its south side, a canopy
// on pillars over the north row, crates stacked in the far corner.
void carPark(Gen& g, const Block& b) {
    Rng rng = blockRng(g, b, 3);
    const float base = kPavementTop;
    Vec2 lo, hi;
    bounds(b.lot, lo, hi);
    g.overlay(b.lot, base + 0.01f, {kCarParkTop}, CityArea::Yard);
    mapShape(g, MapFeature::Yard, b.lot);
    const Vec2 c = 0.5f * (lo + hi);
    const float entry = 9.0f;
    // The low wall, open at the middle of the south side.
    auto wall = [&](Vec2 a, Vec2 e) {
        const float len = glm::length(e - a);
        if (len > 0.2f)
            g.box(onGround(0.5f * (a + e), base + 0.45f), {0.35f, 0.9f, len}, yawOf((e - a) / len), {kConcrete},
                  Solidly, b.group);
    };
    wall({lo.x, lo.y}, {c.x - 0.5f * entry, lo.y});
    wall({c.x + 0.5f * entry, lo.y}, {hi.x, lo.y});
    wall({hi.x, lo.y}, {hi.x, hi.y});
    wall({hi.x, hi.y}, {lo.x, hi.y});
    wall({lo.x, hi.y}, {lo.x, lo.y});
    g.noProps.push_back(rectangle({c.x - 0.5f * entry - 1.0f, lo.y - 6.0f}, {c.x + 0.5f * entry + 1.0f, lo.y + 2.0f}));
    g.landmark("carpark.entry", onGround({c.x, lo.y + 3.0f}, base), 0.0f, "the way into the car park, looking in");

    const Bays bays = parkingBays(g, rng, b, lo, hi);
    const float x0 = bays.x0, x1 = bays.x1, bayW = bays.width, bayD = bays.depth;
    const std::vector<float>& rowFronts = bays.fronts;
    const std::vector<Vec2>& carsAt = bays.cars;
    // The canopy over the northmost row, on a line of pillars.
    if (!rowFronts.empty()) {
        const float back = rowFronts.back();
        const float pz = back - 0.4f;
        for (float x = x0; x <= x1 + 0.01f; x += 3.0f * bayW)
            g.box(onGround({x, pz}, base + 1.6f), {0.5f, 3.2f, 0.5f}, 0.0f, {kConcrete}, Solidly, b.group);
        g.box(onGround({0.5f * (x0 + x1), back - 0.5f * bayD}, base + 3.35f), {x1 - x0 + 1.0f, 0.3f, bayD + 1.6f}, 0.0f,
              {Color(0.34f, 0.36f, 0.40f)}, Drawn, b.group);
    }
    // Crates in the north-east corner and by the east wall.
    crateStack(g, rng, {hi.x - 4.0f, hi.y - 4.0f}, 0.0f, base, b.group);
    crateStack(g, rng, {hi.x - 4.0f, c.y}, 15.0f, base, b.group);
    for (const Vec2& p : {Vec2(lo.x + 1.5f, c.y), Vec2(hi.x - 1.5f, lo.y + 10.0f), Vec2(c.x, hi.y - 1.5f)})
        lamp(g, p, {0.0f, 1.0f}, base, b.group);

    // Cover for four: behind a car, a pillar, the crates, another car, each on the far side
    // from the way in.
    const Vec2 entryAt(c.x, lo.y);
    auto behind = [&](Vec2 cover, float gap) {
        const Vec2 away = glm::normalize(cover - entryAt);
        return cover + away * gap;
    };
    std::vector<Vec2> covers;
    if (carsAt.size() >= 2) {
        covers.push_back(behind(carsAt[carsAt.size() / 3], 2.0f));
        covers.push_back(behind(carsAt[(2 * carsAt.size()) / 3], 2.0f));
    }
    if (!rowFronts.empty())
        covers.push_back(behind({x0 + 6.0f * bayW, rowFronts.back() - 0.4f}, 1.2f));
    covers.push_back(behind({hi.x - 4.0f, c.y}, 2.2f));
    int n = 0;
    for (const Vec2& p : covers) {
        // The point must be clear: step along until it is.
        Vec2 q = p;
        for (int k = 0; k < 10 && !g.clearOfFootprints(q, 0.5f); ++k)
            q += glm::normalize(q - entryAt) * 0.6f;
        g.landmark("carpark.cover" + std::to_string(++n), onGround(q, base), yawOf(entryAt - q),
                   "an enemy's place behind cover in the car park, facing the way in");
    }
    g.landmark("carpark", onGround(c, base), 0.0f, "the middle of the car park");
}

// The shed of the warehouse, in a frame whose +z runs from its door side to its back wall.
// The shed's walls (a big door in front, a small one in the east side), roof with skylights,
// floor and lights, in a frame whose +z runs from its door side to its back wall.
void shedShell(Gen& g, const Frame& f, float w, float d, float h, int group) {
    const float base = kPavementTop, t = 0.3f;
    const float door = 6.0f, doorH = 5.0f, side = 2.0f;
    const Look walls{kShed};
    auto wallBox = [&](Vec3 c, Vec3 s, unsigned solid = Solidly) { g.box(f.at(c.x, c.y, c.z), s, f.yaw, walls, solid, group); };
    // Front (z = 0) with the big door, back, and the sides (the east side has a small door).
    const float pier = 0.5f * (w - door);
    wallBox({-0.5f * w + 0.5f * pier, base + 0.5f * h, 0.5f * t}, {pier, h, t});
    wallBox({0.5f * w - 0.5f * pier, base + 0.5f * h, 0.5f * t}, {pier, h, t});
    wallBox({0.0f, base + doorH + 0.5f * (h - doorH), 0.5f * t}, {door, h - doorH, t}, Drawn);
    wallBox({0.0f, base + 0.5f * h, d - 0.5f * t}, {w, h, t});
    wallBox({-0.5f * w + 0.5f * t, base + 0.5f * h, 0.5f * d}, {t, h, d});
    const float sideDoorZ = 0.3f * d;
    const float before = sideDoorZ - 0.5f * side, after = d - (sideDoorZ + 0.5f * side);
    wallBox({0.5f * w - 0.5f * t, base + 0.5f * h, 0.5f * before}, {t, h, before});
    wallBox({0.5f * w - 0.5f * t, base + 0.5f * h, d - 0.5f * after}, {t, h, after});
    wallBox({0.5f * w - 0.5f * t, base + 2.4f + 0.5f * (h - 2.4f), sideDoorZ}, {t, h - 2.4f, side}, Drawn);
    // A dark band of high windows and the roof.
    g.box(f.at(0.0f, base + h - 1.2f, -0.02f), {w - 0.4f, 0.8f, 0.05f}, f.yaw, {Color(0.16f, 0.18f, 0.22f)}, Drawn, group);
    // The roof in strips with skylights between them, which let the sun onto the floor.
    const int strips = 4;
    const float gap = 1.6f, strip = (d + 0.6f - gap * static_cast<float>(strips - 1)) / static_cast<float>(strips);
    for (int k = 0; k < strips; ++k)
        g.box(f.at(0.0f, base + h + 0.15f, -0.3f + (static_cast<float>(k) + 0.5f) * strip + static_cast<float>(k) * gap),
              {w + 0.6f, 0.3f, strip}, f.yaw, {Color(0.36f, 0.38f, 0.40f)}, Collides, group);
    g.out.buildings.push_back({f.at(0.0f, 0.0f, 0.5f * d), {w, d}, f.yaw, h, group});

    // Inside: the floor, lights under the roof.
    g.overlay(orientedRectangle(f.ground(0.0f, 0.5f * d), f.along, w - 2 * t, d - 2 * t), base + 0.01f, {kShedFloor},
              CityArea::Interior);
    for (float x : {-0.3f * w, 0.0f, 0.3f * w})
        for (float z : {0.3f * d, 0.7f * d})
            g.box(f.at(x, base + h - 0.8f, z), {1.4f, 0.1f, 0.5f}, f.yaw,
                  {Color(1, 1, 1), false, SurfaceStyle::Plain, kHangingLight}, Drawn, group);
}

// The catwalk along the back wall at 3.2 m, with a railing, on posts; stairs at its east end
// run down along the wall, at 20 degrees: a walker's feet follow slopes that gentle at full
// pace.
void catwalk(Gen& g, const Frame& f, float w, float d, int group) {
    const float base = kPavementTop, t = 0.3f;
    const float walkH = 3.2f, walkD = 2.4f, run = 9.0f, walkX0 = -0.5f * w + 1.0f, walkX1 = 0.5f * w - 2.0f - run;
    const float walkZ = d - t - 0.5f * walkD;
    const float walkLen = walkX1 - walkX0;
    g.box(f.at(0.5f * (walkX0 + walkX1), base + walkH - 0.1f, walkZ), {walkLen, 0.2f, walkD}, f.yaw, {kSteel}, Solidly,
          group);
    g.walkable(orientedRectangle(f.ground(0.5f * (walkX0 + walkX1), walkZ), f.along, walkLen, walkD), base + walkH,
               CityArea::Interior);
    g.box(f.at(0.5f * (walkX0 + walkX1), base + walkH + 0.5f, walkZ - 0.5f * walkD + 0.05f), {walkLen, 1.0f, 0.08f},
          f.yaw, {kRackOrange}, Solidly, group);
    g.box(f.at(walkX0 + 0.05f, base + walkH + 0.5f, walkZ), {0.08f, 1.0f, walkD}, f.yaw, {kRackOrange}, Solidly, group);
    for (float x = walkX0 + 0.3f; x < walkX1; x += 5.0f)
        g.box(f.at(x, base + 0.5f * (walkH - 0.2f), walkZ - 0.5f * walkD + 0.2f), {0.2f, walkH - 0.2f, 0.2f}, f.yaw,
              {kSteel}, Solidly, group);
    const float stairW = 2.0f, thick = 0.16f, sink = 0.4f;
    const float stairZ = d - t - 0.5f * stairW;
    const float angle = std::atan2(walkH, run);
    // The ramp the feet walk on (drawn as steps), rising from east to west: its top face runs
    // from the floor at the foot of the stairs to the catwalk's edge exactly, and its foot
    // reaches on into the floor.
    const Vec2 surfaceMid(walkX1 + 0.5f * run, base + 0.5f * walkH);
    const Vec2 up(-std::cos(angle), std::sin(angle)), normal(std::sin(angle), std::cos(angle));
    const Vec2 centre = surfaceMid - normal * (0.5f * thick) - up * (0.5f * sink);
    g.ramp(f.at(centre.x, centre.y, stairZ), {stairW, thick, std::hypot(walkH, run) + sink}, f.yaw - 90.0f,
           angle * kRad2Deg, group);
    const int steps = 16;
    for (int k = 0; k < steps; ++k) {
        const float x = walkX1 + run - (static_cast<float>(k) + 0.5f) * run / steps;
        const float top = base + (static_cast<float>(k) + 1.0f) * walkH / steps;
        g.box(f.at(x, top - 0.5f * walkH / steps, stairZ), {run / steps + 0.02f, walkH / steps, stairW}, f.yaw, {kSteel},
              Drawn, group);
    }
    g.box(f.at(walkX1 + 0.5f * run, base + 0.5f * walkH + 0.6f, stairZ - 0.5f * stairW - 0.05f),
          {run, 0.08f, 0.08f}, f.yaw, {kRackOrange}, Drawn, group);
    g.landmark("warehouse.catwalk", f.at(0.5f * (walkX0 + walkX1), base + walkH, walkZ), f.yaw + 180.0f,
               "on the warehouse's raised catwalk, looking over the floor");
    g.landmark("warehouse.stairs", f.at(walkX1 + run + 1.5f, base, stairZ - 0.3f), f.yaw - 90.0f,
               "at the foot of the catwalk's stairs");
    g.noProps.push_back(orientedRectangle(f.ground(walkX1 + 0.5f * run + 1.5f, stairZ), f.along, run + 4.0f, stairW + 2.0f));
}

// Racks in two rows in the west half of the floor, crates stacked in the east half.
void shedStock(Gen& g, Rng& rng, const Frame& f, float w, float d, int group) {
    const float base = kPavementTop;
    for (float z : {0.38f * d, 0.58f * d}) {
        const float rx0 = -0.5f * w + 3.0f, rx1 = -3.0f, rackH = 4.2f;
        for (float x = rx0; x <= rx1 + 0.01f; x += 2.7f)
            g.box(f.at(x, base + 0.5f * rackH, z), {0.1f, rackH, 1.1f}, f.yaw, {kRackOrange}, Drawn, group);
        for (float y : {0.1f, 1.5f, 2.9f, 4.1f})
            g.box(f.at(0.5f * (rx0 + rx1), base + y, z), {rx1 - rx0 + 0.1f, 0.08f, 1.1f}, f.yaw, {kSteel}, Drawn, group);
        for (float x = rx0 + 1.35f; x < rx1; x += 2.7f)
            for (float y : {0.14f, 1.54f, 2.94f})
                if (rng.chance(0.7f))
                    g.box(f.at(x, base + y + 0.45f, z), {1.6f, 0.9f, 0.9f}, f.yaw + rng.range(-3.0f, 3.0f),
                          {vary(rng, Color(0.62f, 0.47f, 0.28f), 0.12f)}, Drawn, group);
        g.unseen(f.at(0.5f * (rx0 + rx1), base + 0.5f * rackH, z), {rx1 - rx0 + 0.2f, rackH, 1.2f}, f.yaw, Solidly,
                 group);
    }
    for (const Vec2& p : {Vec2(4.0f, 0.35f * d), Vec2(9.0f, 0.5f * d), Vec2(0.32f * w, 0.33f * d), Vec2(6.0f, 0.72f * d)})
        crateStack(g, rng, f.ground(p.x, p.y), f.yaw + rng.range(-8.0f, 8.0f), base, group);
}

// The warehouse's shed with its interior, in a frame whose +z runs from its door side to its
// back wall.
void shed(Gen& g, Rng& rng, const Frame& f, float w, float d, float h, int group) {
    const float base = kPavementTop, door = 6.0f;
    shedShell(g, f, w, d, h, group);
    catwalk(g, f, w, d, group);
    shedStock(g, rng, f, w, d, group);
    g.landmark("warehouse", f.at(-1.0f, base, 0.5f * d), f.yaw, "the middle of the warehouse floor");
    g.landmark("warehouse.door", f.at(0.0f, base, -3.0f), f.yaw, "outside the warehouse's big door, facing it");
    g.noProps.push_back(orientedRectangle(f.ground(0.0f, -3.0f), f.along, door + 3.0f, 6.0f));
}

// The warehouse lot: a fenced concrete yard with a gate for lorries, the shed at its back.
void warehouse(Gen& g, const Block& b) {
    Rng rng = blockRng(g, b, 4);
    const float base = kPavementTop;
    Vec2 lo, hi;
    bounds(b.lot, lo, hi);
    g.overlay(b.lot, base + 0.01f, {Color(0.50f, 0.49f, 0.46f)}, CityArea::Yard);
    mapShape(g, MapFeature::Yard, b.lot);
    const Vec2 c = 0.5f * (lo + hi);
    const float gate = 8.0f;
    // The fence, with the gate in the middle of the south side.
    auto run = [&](Vec2 a, Vec2 e) {
        const float len = glm::length(e - a);
        if (len < 0.2f)
            return;
        g.box(onGround(0.5f * (a + e), base + 1.1f), {0.06f, 2.2f, len}, yawOf((e - a) / len),
              {kFence}, Solidly, b.group);
        for (float t = 0.0f; t <= len; t += 3.0f)
            g.box(onGround(a + (e - a) * (t / len), base + 1.15f), {0.12f, 2.3f, 0.12f}, 0.0f, {scaled(kFence, 0.8f)},
                  Drawn, b.group);
    };
    run({lo.x, lo.y}, {c.x - 0.5f * gate, lo.y});
    run({c.x + 0.5f * gate, lo.y}, {hi.x, lo.y});
    run({hi.x, lo.y}, {hi.x, hi.y});
    run({hi.x, hi.y}, {lo.x, hi.y});
    run({lo.x, hi.y}, {lo.x, lo.y});
    for (float s : {-1.0f, 1.0f}) {
        CityMovable leaf;
        leaf.name = std::string("Warehouse/Gate") + (s < 0 ? "West" : "East");
        leaf.hinge = onGround({c.x + s * 0.5f * gate, lo.y}, base);
        leaf.yaw = s < 0 ? 0.0f : 180.0f; // the leaf runs along +x from its hinge, to the middle
        leaf.openYaw = -90.0f;           // swung into the yard
        leaf.open = true;
        leaf.centre = {0.5f * (0.5f * gate - 0.1f), 1.0f, 0.0f};
        leaf.size = {0.5f * gate - 0.1f, 2.0f, 0.06f};
        leaf.color = kFence;
        g.out.movables.push_back(leaf);
    }
    g.landmark("warehouse.gate", onGround({c.x, lo.y - 2.0f}, base), 0.0f, "outside the warehouse yard's gate");
    g.noProps.push_back(rectangle({c.x - 0.5f * gate - 1.0f, lo.y - 6.0f}, {c.x + 0.5f * gate + 1.0f, lo.y + 3.0f}));
    // The shed stands at the back of the yard, its door towards the gate.
    const float w = std::min(44.0f, hi.x - lo.x - 10.0f), d = std::min(26.0f, 0.5f * (hi.y - lo.y));
    const float front = hi.y - 5.0f - d;
    shed(g, rng, Frame({c.x, front}, {1.0f, 0.0f}), w, d, 9.0f, b.group);
    // Patrol ground: the yard's four corners between fence and shed.
    const Vec2 corners[4] = {{lo.x + 4.0f, lo.y + 5.0f}, {hi.x - 4.0f, lo.y + 5.0f}, {hi.x - 3.0f, front + 0.5f * d},
                             {lo.x + 3.0f, front + 0.5f * d}};
    for (int k = 0; k < 4; ++k)
        g.landmark("warehouse.patrol" + std::to_string(k + 1), onGround(corners[k], base),
                   yawOf(corners[(k + 1) % 4] - corners[k]), "a point of the guards' round in the warehouse yard");
    for (const Vec2& p : {Vec2(lo.x + 12.0f, c.y - 6.0f), Vec2(hi.x - 12.0f, c.y - 8.0f)})
        crateStack(g, rng, p, rng.range(-20.0f, 20.0f), base, b.group);
    for (const Vec2& p : {Vec2(lo.x + 1.0f, lo.y + 1.0f), Vec2(hi.x - 1.0f, lo.y + 1.0f)})
        lamp(g, p, {0.0f, 1.0f}, base, b.group);
}

} // namespace

void buildFeatures(Gen& g) {
    for (const Block& b : g.blocks) {
        if (!b.entry)
            continue;
        switch (b.entry->use) {
        case BlockUse::Plaza:
            plaza(g, b);
            break;
        case BlockUse::Park:
            park(g, b);
            break;
        case BlockUse::CarPark:
            carPark(g, b);
            break;
        case BlockUse::Warehouse:
            warehouse(g, b);
            break;
        case BlockUse::Buildings:
            break;
        }
    }
}

} // namespace engine::citygen
