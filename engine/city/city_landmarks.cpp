// The description's own landmarks (points, and doors snapped to the nearest building front),
// the pedestrian spawn points along the pavements, in the parks and on the plaza, and the map.
#include "engine/city/city_gen.h"

#include <algorithm>
#include <cmath>

namespace engine::citygen {
namespace {

// Places the description's landmarks, then the pedestrian spawns, and finally gathers the map from
// the finished layout. A door is moved to the closest building front, while a point stays where it
// was given and is refused if something solid stands there. Both record a landmark and reserve the
// ground around it in noProps, so they must run after the buildings and before the street props.
// The first failure sets the Gen's error and ends the landmark loop.
const Color kDoor{0.20f, 0.14f, 0.10f};
const Color kDoorLight{1.0f, 0.85f, 0.55f};
// Metres from the wanted position to a front. It is the starting best distance of a strict
// comparison, so a front at exactly 25 m is not taken.
constexpr float kDoorReach = 25.0f;
constexpr float kStandOff = 1.5f;

// The height of the walkable surface at a point: a block's pavement (or the plaza), else road.
float surfaceAt(const Gen& g, Vec2 p) {
    // Blocks are asked before slabs, so a point within a kerb line gets the block's fixed height
    // even where another slab lies on it.
    for (const Block& b : g.blocks)
        if (contains(b.kerb, p))
            return b.entry && b.entry->use == BlockUse::Plaza ? 0.02f : kPavementTop;
    for (const CitySlab& s : g.out.slabs)
        if (contains(s.outline, p))
            return s.top;
    return 0.0f;
}

std::string field(std::size_t i, const LandmarkEntry& l, const char* key) {
    return "landmarks[" + std::to_string(i) + "]." + key + " (" + l.name + ")";
}

void door(Gen& g, std::size_t index, const LandmarkEntry& l) {
    const CityBuilding* best = nullptr;
    float bestDistance = kDoorReach;
    Vec2 bestPoint(0.0f);
    for (const CityBuilding& b : g.out.buildings) {
        const Vec2 into = dirOf(b.yaw), along(into.y, -into.x);
        const Vec2 front = Vec2(b.centre.x, b.centre.z) - into * (0.5f * b.size.y);
        // The 0.9 m cut from each end keeps the 1.4 m door on the wall with 0.2 m to spare. On a
        // front 10 m wide the door's centre stays within 4.1 m of the middle. Fronts of 1.8 m or
        // less are skipped, which also keeps the division below from being by zero.
        const float half = 0.5f * b.size.x - 0.9f;
        if (half <= 0.0f)
            continue;
        const Vec2 a = front - along * half, e = front + along * half;
        const float d = segmentDistance(l.at, a, e);
        if (d < bestDistance) {
            bestDistance = d;
            best = &b;
            const float t = std::clamp(glm::dot(l.at - a, e - a) / glm::dot(e - a, e - a), 0.0f, 1.0f);
            bestPoint = a + (e - a) * t;
        }
    }
    if (!best) {
        g.error = field(index, l, "door") + ": no building front within " + std::to_string(int(kDoorReach)) + " m";
        return;
    }
    const Vec2 into = dirOf(best->yaw);
    const float base = kPavementTop;
    // The door is 0.14 thick and centred 0.07 in front of the wall, so its back touches the front.
    // Door and light are only drawn: they add no collider or footprint that would upset later
    // clearance tests.
    g.box(onGround(bestPoint - into * 0.07f, base + 1.15f), {1.4f, 2.3f, 0.14f}, best->yaw, {kDoor, false}, Drawn);
    g.box(onGround(bestPoint - into * 0.25f, base + 2.6f), {0.4f, 0.12f, 0.3f}, best->yaw,
          {Color(1, 1, 1), false, SurfaceStyle::Plain, kDoorLight}, Drawn);
    // The landmark stands in front of the door and looks away from the building.
    const Vec2 at = bestPoint - into * kStandOff;
    g.landmark(l.name, onGround(at, surfaceAt(g, at)), yawOf(-into), l.purpose);
    // The 3.5 m side runs along `into`, so the area reaches from 0.25 m inside the wall to 3.25 m
    // in front of it.
    g.noProps.push_back(orientedRectangle(bestPoint - into * 1.5f, into, 3.5f, 2.5f));
}

void point(Gen& g, std::size_t index, const LandmarkEntry& l) {
    if (!g.clearOfFootprints(l.at, 0.3f)) {
        g.error = field(index, l, "at") + ": [" + std::to_string(l.at.x) + ", " + std::to_string(l.at.y) +
                  "] lies inside a building or a prop";
        return;
    }
    g.landmark(l.name, onGround(l.at, surfaceAt(g, l.at)), l.facing, l.purpose);
    g.noProps.push_back(orientedRectangle(l.at, {1.0f, 0.0f}, 2.5f, 2.5f));
}

void spawnsAlong(Gen& g, const Block& b) {
    const bool plaza = b.entry && b.entry->use == BlockUse::Plaza;
    const float inward = plaza ? 3.0f : 2.2f;
    for (std::size_t i = 0; i < b.kerb.size(); ++i) {
        const Vec2 a = b.kerb[i], e = b.kerb[(i + 1) % b.kerb.size()];
        const float len = glm::length(e - a);
        // Short edges are skipped, which also avoids dividing by a zero length. Spawns start 9 m
        // along and stop 6 m before the end, so an edge of 50 m gets them at 9 and 27, and one
        // needs more than 15 m to get any.
        if (len < 12.0f)
            continue;
        const Vec2 u = (e - a) / len, n = inwardNormal(b.kerb, i);
        for (float t = 9.0f; t < len - 6.0f; t += 18.0f) {
            const Vec2 p = a + u * t + n * inward;
            // Near a sharp corner the step inward can cross the neighbouring edge, so the point
            // must still lie 0.5 m inside the kerb.
            if (contains(b.kerb, p, 0.5f) && g.clearOfFootprints(p, 0.6f))
                g.out.pedestrianSpawns.push_back({onGround(p, surfaceAt(g, p)), yawOf(u), -1});
        }
    }
}

} // namespace

void buildLandmarks(Gen& g) {
    for (std::size_t i = 0; i < g.d.landmarks.size() && g.error.empty(); ++i) {
        const LandmarkEntry& l = g.d.landmarks[i];
        if (l.door)
            door(g, i, l);
        else
            point(g, i, l);
    }
}

void buildSpawns(Gen& g) {
    for (const Block& b : g.blocks)
        spawnsAlong(g, b);
    // On the paths of the parks.
    for (const Block& b : g.blocks) {
        if (!b.entry || b.entry->use != BlockUse::Park)
            continue;
        const Vec2 c = centroid(b.lot);
        // Eight candidates form a cross along the world axes through the lot's centroid; those too
        // close to a footprint are dropped.
        for (float t : {-25.0f, -12.0f, 12.0f, 25.0f})
            for (const Vec2& p : {c + Vec2(0.0f, t), c + Vec2(t, 0.0f)})
                if (g.clearOfFootprints(p, 0.6f))
                    g.out.pedestrianSpawns.push_back({onGround(p, kPavementTop), t > 0 ? 0.0f : 180.0f, -1});
    }
}

void buildMap(Gen& g) {
    CityMap& map = g.out.map;
    map.min = g.out.min - Vec2(20.0f);
    map.max = g.out.max + Vec2(20.0f);
    map.shapes.insert(map.shapes.begin(), MapShape{MapFeature::Land, rectangle(g.out.min, g.out.max)});
    for (const Block& b : g.blocks)
        if (!b.entry || b.entry->use != BlockUse::Plaza)
            map.shapes.push_back({MapFeature::Pavement, b.kerb});
    for (const CityBuilding& b : g.out.buildings)
        map.shapes.push_back({MapFeature::Building,
                              orientedRectangle({b.centre.x, b.centre.z}, dirOf(b.yaw + 90.0f), b.size.x, b.size.y)});
    // Shapes end up in the order of the MapFeature values. The sort must be stable so that shapes
    // of one feature keep the order they were added in and the map comes out the same each time.
    std::stable_sort(map.shapes.begin(), map.shapes.end(),
                     [](const MapShape& a, const MapShape& b) { return a.feature < b.feature; });
    for (const Landmark& l : g.out.landmarks)
        map.labels.push_back({l.name, {l.position.x, l.position.z}});
}

} // namespace engine::citygen
