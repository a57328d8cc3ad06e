// The generated city as data: the same description gives the same city; its lanes join up and
// keep clear of everything solid; every landmark the missions need is there and can be reached
// on foot and by car; what the generator refuses; the map.
#include "engine/city/city_generator.h"
#include "tests/engine/city/city_fixture.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace engine {
namespace {

using testing::karvossa;
using testing::karvossaDescription;
using testing::karvossaNav;

// Compares in order and without tolerance: the same pieces in another order, or a colour off by
// the last bit, count as different. That is the strictness a repeatable generator needs.
bool samePieces(const std::vector<StaticPiece>& a, const std::vector<StaticPiece>& b) {
    // Checked first, since the loop indexes both vectors by the length of a.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].mesh != b[i].mesh || a[i].model != b[i].model || a[i].color != b[i].color ||
            a[i].emission != b[i].emission || a[i].style != b[i].style || a[i].castShadows != b[i].castShadows)
            return false;
    return true;
}

TEST(CityGenerator, TheSameDescriptionGivesTheSameCityPieceForPiece) {
    const CityLayout& first = karvossa();
    // Two empty cities would compare equal, so the cached one must have pieces before the
    // comparison means anything.
    ASSERT_FALSE(first.pieces.empty());
    const CityGenerateResult again = generateCity(karvossaDescription());
    ASSERT_TRUE(again.layout) << again.error;
    const CityLayout& second = *again.layout;
    EXPECT_TRUE(samePieces(first.pieces, second.pieces));
    // The sizes are asserted rather than expected, because the loop reads both vectors by the same
    // index. The lanes and landmarks below follow the same pattern.
    ASSERT_EQ(first.boxes.size(), second.boxes.size());
    for (std::size_t i = 0; i < first.boxes.size(); ++i) {
        EXPECT_EQ(first.boxes[i].centre, second.boxes[i].centre);
        EXPECT_EQ(first.boxes[i].size, second.boxes[i].size);
    }
    ASSERT_EQ(first.lanes.lanes.size(), second.lanes.lanes.size());
    for (std::size_t i = 0; i < first.lanes.lanes.size(); ++i) {
        EXPECT_EQ(first.lanes.lanes[i].centre, second.lanes.lanes[i].centre);
        EXPECT_EQ(first.lanes.lanes[i].next, second.lanes.lanes[i].next);
    }
    // The hash stands in for comparing the navigation input field by field; the empty braces pass
    // the same default settings as the bake in the fixture.
    EXPECT_EQ(hashNavInput(first.navigation, {}), hashNavInput(second.navigation, {}));
    ASSERT_EQ(first.landmarks.size(), second.landmarks.size());
    for (std::size_t i = 0; i < first.landmarks.size(); ++i)
        EXPECT_EQ(first.landmarks[i].position, second.landmarks[i].position) << first.landmarks[i].name;

    // Another seed builds other buildings on the same streets.
    CityDescription reseeded = karvossaDescription();
    // Changes a copy; the cached description is shared with the other tests and stays as it was
    // loaded.
    reseeded.seed += 1;
    const CityGenerateResult other = generateCity(reseeded);
    ASSERT_TRUE(other.layout) << other.error;
    EXPECT_FALSE(samePieces(first.pieces, other.layout->pieces));
    // The street network must not depend on the seed. The lane count and the centre line of the
    // last lane are compared as a sample of it.
    ASSERT_EQ(first.lanes.lanes.size(), other.layout->lanes.lanes.size());
    EXPECT_EQ(first.lanes.lanes.back().centre, other.layout->lanes.lanes.back().centre);
}

TEST(CityGenerator, TheNavigationBakeOfTheCityRepeatsTileForTile) {
    const NavMesh& first = karvossaNav();
    // An empty mesh serialises the same each time, so without this the test could pass on a bake
    // that failed.
    ASSERT_FALSE(first.empty());
    NavMesh second;
    ASSERT_EQ(second.build(karvossa().navigation, {}).status, NavBuildStatus::Ok);
    // Compares the whole serialised mesh, so a change in the order of its contents fails as well
    // as a change in its shape.
    EXPECT_EQ(first.serialize(), second.serialize());
}

TEST(CityGenerator, TheCityCoversAtLeastSixBySixBlocksWithEveryFeature) {
    const CityLayout& city = karvossa();
    EXPECT_GE(city.max.x - city.min.x, 600.0f);
    EXPECT_GE(city.max.y - city.min.y, 600.0f);
    EXPECT_GT(city.buildings.size(), 400u);
    std::set<MapFeature> features;
    for (const MapShape& s : city.map.shapes)
        features.insert(s.feature);
    for (MapFeature f : {MapFeature::Road, MapFeature::Pavement, MapFeature::Plaza, MapFeature::Park,
                         MapFeature::Yard, MapFeature::Building, MapFeature::Water})
        EXPECT_TRUE(features.count(f)) << static_cast<int>(f);
    // The doors and gates missions move.
    std::set<std::string> movables;
    // Names are relative to the city's object; the scene test finds the same doors with "City/" in
    // front.
    for (const CityMovable& m : city.movables)
        movables.insert(m.name);
    EXPECT_TRUE(movables.count("Garage/Door"));
    EXPECT_TRUE(movables.count("Yards/yard.fight/Gate"));
    EXPECT_TRUE(movables.count("Yards/yard.second/Gate"));
    // Both kinds of street: one and two lanes each way.
    std::set<int> laneIndices;
    for (const Lane& l : city.lanes.lanes)
        if (l.kind == LaneKind::Street)
            laneIndices.insert(l.index);
    // Equality of the sets, so an index of 2 would fail just as a missing 1 would. Lanes of other
    // kinds are left out above because only streets are being counted.
    EXPECT_EQ(laneIndices, (std::set<int>{0, 1}));
}

TEST(CityGenerator, EveryBlockLiesInTheDistrictTheDescriptionGivesIt) {
    const CityDescription& d = karvossaDescription();
    const CityLayout& city = karvossa();
    ASSERT_EQ(city.districts.size(), d.districts.size());
    for (int c = 0; c < d.columnCount(); ++c)
        for (int r = 0; r < d.rowCount(); ++r) {
            // A block lies between its own grid line and the next, so its centre is the mean of
            // the two: lines at -80 and 0 give -40.
            const Vec2 centre{0.5f * (d.lineX(c) + d.lineX(c + 1)), 0.5f * (d.lineZ(r) + d.lineZ(r + 1))};
            const int at = city.districtAt(centre);
            // Asserted before the cast below, where -1 would turn into a huge index.
            ASSERT_GE(at, 0) << c << ", " << r;
            EXPECT_EQ(city.districts[static_cast<std::size_t>(at)].name, d.districtOf({c, r})->name) << c << ", " << r;
        }
    EXPECT_EQ(city.districtAt({city.min.x - 10.0f, city.min.y - 10.0f}), -1) << "beyond the city: none";
}

// Shows that the lanes are strongly connected in two halves: lane 0 reaches all the others, and
// all the others reach lane 0. Any lane can then get to any other by way of lane 0, without a
// search from each one.
TEST(CityLanes, EveryLaneLeadsOnAndEveryLaneCanBeReachedFromEveryOther) {
    const LaneGraph& g = karvossa().lanes;
    ASSERT_GT(g.lanes.size(), 500u);
    EXPECT_TRUE(g.deadEnds().empty());
    EXPECT_TRUE(g.unreachableFromFirst().empty());
    // And back: every lane reaches the first one.
    std::vector<std::vector<int>> into(g.lanes.size());
    // Turns each link round, so that a search from lane 0 over these lists finds the lanes that
    // lead to it. Lane ids are used as indices, so a lane's id must equal its place in the vector.
    for (const Lane& l : g.lanes)
        for (int n : g.successors(l.id))
            into[static_cast<std::size_t>(n)].push_back(l.id);
    std::vector<char> seen(g.lanes.size(), 0);
    std::vector<int> stack{0};
    // A lane is marked when it is pushed, not when it is popped, so it enters the stack once at
    // most and the search ends even though the streets form loops.
    seen[0] = 1;
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        for (int p : into[static_cast<std::size_t>(id)])
            if (!seen[static_cast<std::size_t>(p)]) {
                seen[static_cast<std::size_t>(p)] = 1;
                stack.push_back(p);
            }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
    // Each lane carries on where the one before it ends, and turns are made at intersections.
    for (const Lane& l : g.lanes)
        for (int n : l.next) {
            // A gap here would make a car jump when it passes from one lane to the next.
            EXPECT_LT(distance(l.centre.back(), g.lanes[static_cast<std::size_t>(n)].centre.front()), 0.01f) << l.id;
            // Linked lanes must differ in kind, so a street lane never leads straight into another
            // street lane, nor a turn into another turn.
            EXPECT_NE(l.kind, g.lanes[static_cast<std::size_t>(n)].kind) << l.id;
        }
}

// How far a ground point is inside a box's footprint (negative: outside), at a height.
float insideBox(const CityBox& b, Vec3 p) {
    // Undoing the rotation brings the point into the box's own axes, where the distance to each
    // side is a subtraction. With half sizes 2 and 5, a local point (1, 0, 3) gives min(1, 2) = 1
    // inside, and (3, 0, 0) gives min(-1, 5) = -1 outside. Past a corner the result understates
    // the true gap: (3, 0, 6) gives -1 although the corner is 1.41 away.
    const Vec3 local = glm::inverse(b.rotation) * (p - b.centre);
    const Vec3 h = 0.5f * b.size;
    // A box wholly above or below the point does not block it. The -1 has to stay below the -0.9
    // that the lane test compares with, or such boxes would count as hits.
    if (std::abs(local.y) > h.y)
        return -1.0f;
    return std::min(h.x - std::abs(local.x), h.z - std::abs(local.z));
}

TEST(CityLanes, NoLaneRunsIntoABuildingOrAnythingElseThatCollidesOrOntoAPavement) {
    const CityLayout& city = karvossa();
    int samples = 0;
    for (const Lane& l : city.lanes.lanes) {
        const float length = city.lanes.length(l.id);
        // Samples once a metre from the start of the lane; the fraction of a metre left at its end
        // is not sampled.
        for (float t = 0.0f; t <= length; t += 1.0f) {
            const Vec3 p = city.lanes.pointAt(l.id, t)->position;
            ++samples;
            for (const CityBox& b : city.boxes) {
                if (b.layer == 10)
                    continue; // the ground
                // A car's half width clear of it, at the height of a car.
                ASSERT_LT(insideBox(b, p + Vec3(0.0f, 1.0f, 0.0f)), -0.9f)
                    << "lane " << l.id << " at " << p.x << ", " << p.z << " runs into a box at " << b.centre.x
                    << ", " << b.centre.z;
            }
            for (const CitySlab& s : city.slabs) {
                bool inside = true;
                // The point is inside if it lies to the left of each edge by more than 0.3 m, so a
                // lane may graze a border by that much. For the edge from (0, 0) to (10, 0) the
                // normal is (0, 1), and the point (5, 2) scores 2. This takes the outline to be
                // convex and counter-clockwise in x and z; with the order reversed the signs flip
                // and nothing inside is found.
                for (std::size_t i = 0; i < s.outline.size() && inside; ++i) {
                    const Vec2 a = s.outline[i], e = s.outline[(i + 1) % s.outline.size()];
                    const Vec2 d = glm::normalize(e - a);
                    inside = glm::dot(Vec2(-d.y, d.x), Vec2(p.x, p.z) - a) > 0.3f;
                }
                ASSERT_FALSE(inside) << "lane " << l.id << " at " << p.x << ", " << p.z << " runs over a pavement";
            }
        }
    }
    // Guards against passing on nothing: with no lanes, or lanes of no length, the loops above
    // would not check a single point.
    EXPECT_GT(samples, 20000);
}

TEST(CityLanes, SignalledCrossingsCycleTheirPhasesAndSideStreetsStopForAvenues) {
    const LaneGraph& g = karvossa().lanes;
    // Ends up as the last intersection with lights in the list, as the loop does not stop at the
    // first.
    const Intersection* signalled = nullptr;
    for (const Intersection& x : g.intersections)
        if (x.control == StopRule::Lights)
            signalled = &x;
    ASSERT_NE(signalled, nullptr);
    ASSERT_GE(signalled->phases, 2);
    // A phase is its green followed by its amber, and the phases take turns. A lane in phase 1
    // therefore goes green one phase length into the cycle.
    const float phase = LaneGraph::kGreenSeconds + LaneGraph::kAmberSeconds;
    for (int id : signalled->incoming) {
        const Lane& l = g.lanes[static_cast<std::size_t>(id)];
        EXPECT_EQ(l.rule, StopRule::Lights);
        const float start = static_cast<float>(l.phase) * phase;
        // The three times are taken one second past each change, clear of the boundaries: in the
        // lane's green, in its amber, and in the green of the phase after it, when this lane must
        // be held at red.
        EXPECT_EQ(g.light(id, start + 1.0f), LightState::Green);
        EXPECT_EQ(g.light(id, start + LaneGraph::kGreenSeconds + 1.0f), LightState::Amber);
        EXPECT_EQ(g.light(id, start + phase + 1.0f), signalled->phases == 1 ? LightState::Green : LightState::Red);
    }
    int stops = 0;
    for (const Lane& l : g.lanes) {
        if (l.rule == StopRule::Stop || l.rule == StopRule::GiveWay)
            ++stops;
        // A lane without lights reports green, so green alone does not give right of way; a driver
        // also has to look at the lane's rule for a stop or give-way line.
        if (l.rule != StopRule::Lights) {
            EXPECT_EQ(g.light(l.id, 3.0f), LightState::Green);
        }
    }
    EXPECT_GT(stops, 50);
}

TEST(CityLanes, ARouteFollowsTheLanesFromOneEndOfTheCityToTheOther) {
    const CityLayout& city = karvossa();
    const Landmark* start = city.landmark("chase.start");
    const Landmark* end = city.landmark("chase.end");
    ASSERT_TRUE(start && end);
    // The landmarks must lie within 5 m of a lane, so the chase begins and ends on a street.
    const auto from = city.lanes.nearest(start->position, 5.0f);
    const auto to = city.lanes.nearest(end->position, 5.0f);
    ASSERT_TRUE(from && to);
    const std::vector<int> route = city.lanes.route(from->lane, to->lane);
    ASSERT_FALSE(route.empty());
    // The route includes both the lane it starts on and the lane it ends on.
    EXPECT_EQ(route.front(), from->lane);
    EXPECT_EQ(route.back(), to->lane);
    float length = 0.0f;
    for (std::size_t i = 0; i < route.size(); ++i) {
        // Adds whole lanes, the first and last included, so the sum is somewhat longer than the
        // drive between the two landmarks.
        length += city.lanes.length(route[i]);
        if (i > 0) {
            // Each lane of the route must be a direct successor of the one before it; a route that
            // skipped a lane would fail here.
            const std::vector<int> next = city.lanes.successors(route[i - 1]);
            EXPECT_NE(std::find(next.begin(), next.end(), route[i]), next.end());
        }
    }
    // Far apart along the streets: across the city both ways.
    EXPECT_GT(length, 900.0f);
    EXPECT_GT(distance(start->position, end->position), 700.0f);
}

// The names have to match the city's landmarks letter for letter. Renaming a landmark in the
// description means changing it here as well.
const char* const kLandmarks[] = {
    "start.0", "start.1", "start.2", "start.3", "start.4", "start.5", "start.6", "start.7",
    "plaza", "plaza.contact", "dummy", "dealer.supplier", "dealer.customer1", "dealer.customer2",
    "dealer.customer3", "dealer.customer4", "laptop.supplier", "laptop.customer1", "laptop.customer2",
    "chase.start", "chase.end", "garage", "garage.door", "yard.fight", "yard.fight.gate", "yard.second",
    "yard.second.gate", "carpark", "carpark.entry", "carpark.cover1", "carpark.cover2", "carpark.cover3",
    "carpark.cover4", "warehouse", "warehouse.door", "warehouse.gate", "warehouse.catwalk", "warehouse.stairs",
    "warehouse.patrol1", "warehouse.patrol2", "warehouse.patrol3", "warehouse.patrol4", "flat", "flat.door",
    "flat.desk", "park", "park.east", "waterfront", "parking.1", "parking.8"};

TEST(CityLandmarks, EveryPlaceTheMissionsAndTheDealerModeUseIsThere) {
    const CityLayout& city = karvossa();
    for (const char* name : kLandmarks)
        EXPECT_NE(city.landmark(name), nullptr) << name;
    // The scenarios walk to these exact places.
    EXPECT_EQ(city.landmark("start.0")->position, Vec3(-14.0f, 0.02f, -20.0f));
    // Compared exactly, so moving the start in the description by any amount fails here, while
    // dealer.customer1 below may be off by up to 5 cm.
    EXPECT_EQ(city.landmark("start.7")->position, Vec3(14.0f, 0.02f, -6.0f));
    EXPECT_EQ(city.landmark("dealer.supplier")->position, Vec3(0.0f, 0.02f, 20.0f));
    EXPECT_LT(distance(city.landmark("dealer.customer1")->position, Vec3(22.0f, 0.02f, 22.5f)), 0.05f);
    // The catwalk is raised above the warehouse floor.
    EXPECT_GT(city.landmark("warehouse.catwalk")->position.y, 3.0f);
}

TEST(CityLandmarks, EveryLandmarkCanBeReachedOnFootFromThePlayersStartAndByCar) {
    const CityLayout& city = karvossa();
    const NavMesh& nav = karvossaNav();
    // On an empty mesh each landmark would fail for the same reason; stopping here gives one clear
    // failure instead.
    ASSERT_FALSE(nav.empty());
    const Vec3 start = city.landmark("start.0")->position;
    const auto startLane = city.lanes.nearest(start, 80.0f);
    ASSERT_TRUE(startLane);
    for (const Landmark& l : city.landmarks) {
        SCOPED_TRACE(l.name);
        // Snaps the landmark to the mesh within 0.8 m. The height check after it is still needed,
        // since a snap of that size could land on another level, such as beneath a stair or a
        // raised floor.
        const auto onMesh = nav.samplePosition(l.position, 0.8f);
        ASSERT_TRUE(onMesh) << "not on the navigation mesh";
        EXPECT_LT(std::abs(onMesh->position.y - l.position.y), 0.35f) << "on another floor";
        const NavPath path = nav.calculatePath(start, l.position);
        EXPECT_EQ(path.status, NavPathStatus::Complete);
        ASSERT_FALSE(path.corners.empty());
        // The path has to end at the snapped point, not merely near the landmark.
        EXPECT_LT(distance(path.corners.back(), onMesh->position), 0.3f);
        const auto lane = city.lanes.nearest(l.position, 80.0f);
        ASSERT_TRUE(lane) << "no street within 80 m";
        // The start is itself one of the landmarks, so a route from a lane to that same lane must
        // not be empty either.
        EXPECT_FALSE(city.lanes.route(startLane->lane, lane->lane).empty());
    }
}

TEST(CityLandmarks, PedestriansKeepToPavementsParksAndCrossings) {
    const CityLayout& city = karvossa();
    const NavMesh& nav = karvossaNav();
    // A spawn point on foot is on a pedestrian area; the middle of a lane is not.
    int onFoot = 0;
    // has_value() adds 1 for a spawn point found on a pedestrian area and 0 otherwise, so equality
    // with the size means that none was missed.
    for (const SpawnPoint& s : city.pedestrianSpawns)
        onFoot += nav.samplePosition(s.position, 0.5f, pedestrianAreaMask()).has_value();
    EXPECT_EQ(onFoot, static_cast<int>(city.pedestrianSpawns.size()));
    EXPECT_GT(onFoot, 300);
    int onRoad = 0;
    // Sampled without a mask, so the area is that of whatever mesh lies nearest. A spawn point
    // with no mesh within 0.3 m adds nothing and makes the count fall short.
    for (const SpawnPoint& s : city.carSpawns)
        if (const auto hit = nav.samplePosition(s.position, 0.3f))
            onRoad += hit->area == static_cast<int>(CityArea::Road);
    EXPECT_EQ(onRoad, static_cast<int>(city.carSpawns.size()));
    // Crossings join the pavements across the roads: a walk from one block to the next stays
    // on foot areas.
    const NavPath walk = nav.calculatePath(city.landmark("dealer.customer2")->position,
                                           city.landmark("laptop.supplier")->position, pedestrianAreaMask());
    // The same mask leaves out roads, so the path can only be complete if crossings count as
    // pedestrian areas and touch the pavements at both ends.
    EXPECT_EQ(walk.status, NavPathStatus::Complete);
}

TEST(CityGenerator, ALandmarkInsideABuildingOrADoorFarFromAnyBuildingIsRefused) {
    CityDescription inside = karvossaDescription();
    // Taken from the cached city. The copy keeps the same seed, so the same building stands there
    // when the city is generated again.
    const CityBuilding& b = karvossa().buildings[10];
    inside.landmarks.push_back({"lost", {b.centre.x, b.centre.z}, 0.0f, false, ""});
    const CityGenerateResult r = generateCity(inside);
    EXPECT_FALSE(r.layout);
    // The landmark was added last, so its index in the error is the size less one.
    EXPECT_NE(r.error.find("landmarks[" + std::to_string(inside.landmarks.size() - 1) + "].at (lost)"),
              std::string::npos)
        << r.error;
    EXPECT_NE(r.error.find("lies inside a building"), std::string::npos) << r.error;

    CityDescription far = karvossaDescription();
    // The flag that is true here marks a door, which has to find a building front to sit on; the
    // landmark above had it false and was judged by its own position.
    far.landmarks.push_back({"nowhere", {0.0f, -15.0f}, 0.0f, true, ""}); // the middle of the plaza
    const CityGenerateResult f = generateCity(far);
    EXPECT_FALSE(f.layout);
    EXPECT_NE(f.error.find("(nowhere): no building front within 25 m"), std::string::npos) << f.error;
}

TEST(CityMap, TheMapPaintsWaterRoadsPlazaAndBuildingsWhereTheyAre) {
    const CityMap& map = karvossa().map;
    const int w = 400, h = 400;
    const std::vector<std::uint8_t> px = map.paint(w, h);
    // Four bytes a pixel, with the rows stored one after another.
    ASSERT_EQ(px.size(), static_cast<std::size_t>(w * h * 4));
    // Colour of the pixel that covers a world position. The first row is the largest z, so rows
    // are counted down from max.y: in 400 rows, z at max.y is row 0 and the middle of the map is
    // row 200. The position must lie inside the map, with x below max.x and z above min.y, or the
    // index leaves the buffer.
    auto at = [&](float x, float z) {
        const int col = static_cast<int>((x - map.min.x) / (map.max.x - map.min.x) * w);
        const int row = static_cast<int>((map.max.y - z) / (map.max.y - map.min.y) * h);
        const std::uint8_t* p = &px[(static_cast<std::size_t>(row) * w + static_cast<std::size_t>(col)) * 4];
        return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    };
    // The tolerance is for the three channels together: 0.05 is about 12 steps of 255, enough to
    // absorb the rounding to bytes.
    auto near = [](Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 0.05f; };
    EXPECT_TRUE(near(at(0.0f, -10.0f), CityMap::colorOf(MapFeature::Plaza)));
    EXPECT_TRUE(near(at(0.0f, 352.0f), CityMap::colorOf(MapFeature::Water)));
    EXPECT_TRUE(near(at(0.0f, -135.0f), CityMap::colorOf(MapFeature::Road)));
    const CityBuilding& b = karvossa().buildings.front();
    EXPECT_TRUE(near(at(b.centre.x, b.centre.z), CityMap::colorOf(MapFeature::Building)));
    // A picture with no width is an empty buffer, not an error.
    EXPECT_TRUE(map.paint(0, 10).empty());
}

} // namespace
} // namespace engine
