// NavMesh: baking, sampling, paths, triangulation, random points and the cache format.
#include "engine/nav/nav_mesh.h"

#include "tests/engine/nav/nav_scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

using testing::floorCutInTwo;
using testing::floorWithWall;

// Bakes small made-up scenes into a NavMesh and checks the answers of its queries against
// distances worked out by hand. A test fills a NavGeometry, bake() turns it into the fixture's
// mesh, and samplePosition(), calculatePath(), triangulation() and randomPoint() then read that
// mesh; the helpers boil a path or a triangulation down to one number. The byte tests build on the
// same fixture: they serialize one bake together with the hash of its input, and deserialize()
// must accept only bytes that match that hash, leaving the target mesh as it was when it refuses.
float pathLength(const std::vector<Vec3>& corners) {
    float length = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i)
        length += distance(corners[i - 1], corners[i]);
    return length;
}

// Sums the triangles as seen from above: half the cross product of two edges in x and z, with y
// ignored. For corners (0, 0), (2, 0) and (0, 3) that is |2 * 3 - 0 * 0| * 0.5 = 3. The absolute
// value makes the winding irrelevant, and surfaces lying over each other are counted twice.
float projectedArea(const NavTriangulation& t) {
    float area = 0.0f;
    for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
        const Vec3 a = t.vertices[static_cast<std::size_t>(t.indices[i])];
        const Vec3 b = t.vertices[static_cast<std::size_t>(t.indices[i + 1])];
        const Vec3 c = t.vertices[static_cast<std::size_t>(t.indices[i + 2])];
        area += std::abs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z)) * 0.5f;
    }
    return area;
}

class NavMeshTest : public ::testing::Test {
protected:
    NavMesh mesh;
    // Builds into the shared mesh, so a second bake in a test replaces the result of the first.
    NavBuildReport bake(const NavGeometry& g, NavBuildSettings s = {}) { return mesh.build(g, s); }
};

TEST_F(NavMeshTest, TheTriangulationCoversTheFloorLessTheAgentRadiusAtItsEdges) {
    NavGeometry g;
    g.addQuad({-10, 0, -10}, {10, 0, 10}, 0);
    const NavBuildReport report = bake(g);
    ASSERT_EQ(report.status, NavBuildStatus::Ok);
    EXPECT_TRUE(report.problems.empty());

    const NavTriangulation t = mesh.triangulation();
    ASSERT_FALSE(t.indices.empty());
    // One area for each triangle, not for each index.
    ASSERT_EQ(t.areas.size(), t.indices.size() / 3);
    // The floor loses the 0.5 m agent radius at its edges, and at an open edge (a drop) one
    // more cell of 0.25 m.
    const float inner = 20.0f - 2.0f * 0.75f, outer = 20.0f - 2.0f * 0.5f;
    // inner is 18.5 m and outer 19 m, so the area has to lie between 341.25 and 362 square metres,
    // each limit widened by 1.
    EXPECT_GE(projectedArea(t), inner * inner - 1.0f);
    EXPECT_LE(projectedArea(t), outer * outer + 1.0f);
    // Start at opposite extremes, so the first vertex replaces both.
    Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vec3& v : t.vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
        EXPECT_NEAR(v.y, 0.0f, 0.2f);
    }
    // The low sides are negated so that all four edges read as distances from the origin, each
    // between 9.2 and 9.55 m. A floor trimmed on one side only would pass the area check but fail
    // here.
    for (float edge : {-lo.x, hi.x, -lo.z, hi.z}) {
        EXPECT_GE(edge, inner * 0.5f - 0.05f);
        EXPECT_LE(edge, outer * 0.5f + 0.05f);
    }
}

TEST_F(NavMeshTest, AFloorLargerThanATileBakesIntoJoinedTiles) {
    NavGeometry g;
    g.addQuad({-100, 0, -100}, {100, 0, 100}, 0);
    const NavBuildReport report = bake(g);
    ASSERT_EQ(report.status, NavBuildStatus::Ok);
    EXPECT_GT(report.tiles, 4);
    // The diagonal crosses tile borders. Tiles that were not joined would end the path early, and
    // a detour would make it longer than the straight 254.6 m.
    const NavPath path = mesh.calculatePath({-90, 0, -90}, {90, 0, 90});
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_NEAR(pathLength(path.corners), std::sqrt(2.0f) * 180.0f, 1.0f);
}

TEST_F(NavMeshTest, ObstaclesAreCutOutOfTheMeshWithTheAgentRadiusAroundThem) {
    ASSERT_EQ(bake(floorWithWall()).status, NavBuildStatus::Ok);
    // Inside the wall and within a radius of it there is no mesh.
    EXPECT_FALSE(mesh.samplePosition({0, 0, 0}, 0.6f).has_value());
    const auto beside = mesh.samplePosition({0, 0, 0}, 2.0f);
    ASSERT_TRUE(beside.has_value());
    // The mesh on both sides of the wall is equally near, so the sign of z is left open.
    EXPECT_NEAR(std::abs(beside->position.z), 0.75f, 0.3f);
}

TEST_F(NavMeshTest, BoxesAreSolidSoTheGroundInsideThemIsNeverWalkable) {
    NavGeometry g;
    g.addQuad({-30, 0, -30}, {30, 0, 30}, 0);
    g.addBox({-15, 15, 0}, {10, 30, 10}, kNavObstacle);                            // a tall building
    g.addBox({0, 0, 0}, {8, 8, 8}, kNavObstacle, glm::mat4_cast(euler(0, 45, 0))); // turned 45°
    // The centre at 1.5 m and the height of 3 m put the platform's top at y = 3 and its bottom on
    // the floor.
    g.addBox({15, 1.5f, 0}, {8, 3, 8}, 0);                                         // a walkable platform
    ASSERT_EQ(bake(g).status, NavBuildStatus::Ok);

    // The search starts at the building's centre and its 3 m stay within the half width of 5 m, so
    // a hit could only be ground inside the box. The same holds for the turned box, whose faces
    // are 4 m out.
    EXPECT_FALSE(mesh.samplePosition({-15, 0, 0}, 3.0f).has_value());
    EXPECT_FALSE(mesh.samplePosition({0, 0, 0}, 3.0f).has_value());
    // Turned by 45°, the box reaches 5.66 m along the axes but only 4 m along the diagonals.
    EXPECT_FALSE(mesh.samplePosition({5.3f, 0, 0}, 0.25f).has_value());
    EXPECT_TRUE(mesh.samplePosition({6.4f, 0, 0}, 0.25f).has_value());
    // This point is 2.6 * 1.414 = 3.68 m from the centre, inside the face at 4 m. The next one is
    // 4.95 m out, beyond the face and the 0.5 m radius together.
    EXPECT_FALSE(mesh.samplePosition({2.6f, 0, 2.6f}, 0.25f).has_value());
    EXPECT_TRUE(mesh.samplePosition({3.5f, 0, 3.5f}, 0.25f).has_value());

    const auto onPlatform = mesh.samplePosition({15, 3.2f, 0}, 0.5f);
    ASSERT_TRUE(onPlatform.has_value());
    EXPECT_NEAR(onPlatform->position.y, 3.0f, 0.15f);
    // The top is 3 m up and the sides are 4 m away, so within 2.5 m only ground inside the
    // platform could be found.
    EXPECT_FALSE(mesh.samplePosition({15, 0, 0}, 2.5f).has_value());
}

TEST_F(NavMeshTest, GeometryWithNothingWalkableBakesAnEmptyMeshThatFindsNothing) {
    NavGeometry g;
    g.addBox({0, 1, 0}, {4, 2, 4}, kNavObstacle);
    // A wall is not walkable ground even when marked as area 0.
    g.addBox({10, 5, 0}, {0.2f, 10, 4}, 0);
    // The thin wall has a top of only 0.2 m, and taking the 0.5 m agent radius off its edges
    // leaves nothing of it.
    const NavBuildReport report = bake(g);
    EXPECT_EQ(report.status, NavBuildStatus::Empty);
    EXPECT_TRUE(mesh.empty());
    EXPECT_FALSE(mesh.samplePosition({0, 2, 0}, 100.0f).has_value());
    EXPECT_EQ(mesh.calculatePath({0, 2, 0}, {1, 2, 1}).status, NavPathStatus::Invalid);
    EXPECT_TRUE(mesh.triangulation().vertices.empty());
    EXPECT_FALSE(mesh.randomPoint([] { return 0.5f; }).has_value());

    // No triangles at all give the same status as triangles of which none can be walked on.
    EXPECT_EQ(bake(NavGeometry{}).status, NavBuildStatus::Empty);
}

TEST_F(NavMeshTest, SlopesSteeperThanTheMaximumAreNotWalkable) {
    struct Case {
        float slopeDegrees;
        bool walkable;
    };
    for (const Case c : {Case{20.0f, true}, Case{40.0f, true}, Case{50.0f, false}, Case{70.0f, false}}) {
        // Height gained over the 10 m run: 8.39 m at 40 degrees and 11.92 m at 50, the two cases
        // on either side of the limit.
        const float rise = std::tan(c.slopeDegrees * kDeg2Rad) * 10.0f;
        NavGeometry g;
        const Vec3 v[4] = {{0, 0, 0}, {10, rise, 0}, {10, rise, 10}, {0, 0, 10}};
        // Both triangles are wound so that their normals point up.
        const int i[6] = {0, 2, 1, 0, 3, 2};
        g.addTriangles(v, i, 0);
        // A fresh mesh for each slope, so a hit cannot come from the case before.
        NavMesh m;
        m.build(g, {});
        EXPECT_EQ(m.samplePosition({5, rise * 0.5f, 5}, 1.0f).has_value(), c.walkable) << c.slopeDegrees;
    }
}

TEST_F(NavMeshTest, SamplingFindsTheNearestPointWithinTheDistanceOnTheAreasOfTheMask) {
    NavGeometry g;
    g.addQuad({-10, 0, -10}, {0, 0, 10}, 0); // area 0 west of x = 0
    g.addQuad({0, 0, -10}, {10, 0, 10}, 3);  // area 3 east of it
    ASSERT_EQ(bake(g).status, NavBuildStatus::Ok);

    struct Case {
        Vec3 point;
        float maxDistance;
        int mask;
        bool found;
        float expectX;
        int expectArea;
    };
    // The mask has one bit for each area: 1 is area 0 and 1 << 3 is area 3. The point at x = 1
    // stands on area 3 but asks for area 0, so its answer moves west to the border. A mask of 0
    // matches nothing, even for a point on the floor.
    const Case cases[] = {
        {{-5, 1, 0}, 2.0f, kNavAllAreas, true, -5.0f, 0},
        {{-5, 1, 0}, 0.5f, kNavAllAreas, false, 0.0f, 0}, // the floor is 1 m below
        {{5, 0.2f, 0}, 1.0f, 1 << 3, true, 5.0f, 3},
        {{5, 0.2f, 0}, 1.0f, 1, false, 0.0f, 0},    // area 3 is not in mask 1
        {{1, 0.0f, 0}, 3.0f, 1, true, 0.0f, 0},     // nearest area-0 point is west
        {{-5, 0, 0}, 1.0f, 1 << 5, false, 0.0f, 0}, // no area 5 anywhere
        {{-5, 0, 0}, 1.0f, 0, false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        const auto hit = mesh.samplePosition(c.point, c.maxDistance, c.mask);
        ASSERT_EQ(hit.has_value(), c.found) << c.point.x << " mask " << c.mask;
        if (!hit)
            continue;
        // A border between areas can only be as exact as the cells, which are 0.25 m wide.
        EXPECT_NEAR(hit->position.x, c.expectX, 0.3f);
        EXPECT_NEAR(hit->position.y, 0.0f, 0.2f);
        // The distance is measured in all three dimensions from the point asked for: the first
        // case is 1 m above the floor and gets about 1, not 0.
        EXPECT_NEAR(hit->distance, distance(hit->position, c.point), 1e-4f);
        EXPECT_LE(hit->distance, c.maxDistance);
        EXPECT_EQ(hit->area, c.expectArea);
        // The hit's mask is the single bit of its own area, not the mask of the query.
        EXPECT_EQ(hit->mask, 1 << c.expectArea);
    }
}

TEST_F(NavMeshTest, SamplingRejectsNonFiniteInput) {
    // With a good mesh in place and (5, 0, 5) on it, a refusal can only come from the bad
    // argument.
    ASSERT_EQ(bake(floorWithWall()).status, NavBuildStatus::Ok);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(mesh.samplePosition({nan, 0, 0}, 1.0f).has_value());
    EXPECT_FALSE(mesh.samplePosition({5, 0, 5}, nan).has_value());
    EXPECT_FALSE(mesh.samplePosition({5, 0, 5}, -1.0f).has_value());
    EXPECT_EQ(mesh.calculatePath({nan, 0, 0}, {5, 0, 5}).status, NavPathStatus::Invalid);
}

TEST_F(NavMeshTest, APathLeadsRoundTheWallThroughItsCorners) {
    ASSERT_EQ(bake(floorWithWall()).status, NavBuildStatus::Ok);
    const Vec3 from(0, 0, -5), to(0, 0, 5);
    const NavPath path = mesh.calculatePath(from, to);
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_LT(distance(path.corners.front(), from), 0.2f);
    EXPECT_LT(distance(path.corners.back(), to), 0.2f);
    // The way round passes the wall's end at x = 9, at least a radius clear of it.
    bool roundTheEnd = false;
    for (const Vec3& c : path.corners)
        roundTheEnd = roundTheEnd || (c.x > 9.3f && std::abs(c.z) < 1.5f);
    EXPECT_TRUE(roundTheEnd);
    // The shortest way has two legs, each 9.5 m sideways (the wall's end at 9 plus the 0.5 m
    // radius) and 5 m forward: 2 * 10.74 = 21.47 m, less 0.5 m of tolerance.
    EXPECT_GT(pathLength(path.corners), 2.0f * std::sqrt(9.5f * 9.5f + 5.0f * 5.0f) - 0.5f);
}

TEST_F(NavMeshTest, APathToAPointThatCannotBeReachedIsPartialAndEndsAtTheNearestReachablePoint) {
    ASSERT_EQ(bake(floorCutInTwo()).status, NavBuildStatus::Ok);
    const NavPath across = mesh.calculatePath({0, 0, -5}, {0, 0, 5});
    EXPECT_EQ(across.status, NavPathStatus::Partial);
    ASSERT_FALSE(across.corners.empty());
    // The path must end on the near side of the cut, short of it but close to it.
    EXPECT_LT(across.corners.back().z, -0.5f);
    EXPECT_GT(across.corners.back().z, -1.5f);

    // Far off the mesh: the nearest point on it.
    const NavPath off = mesh.calculatePath({0, 0, -5}, {0, 0, -40});
    EXPECT_EQ(off.status, NavPathStatus::Partial);
    ASSERT_FALSE(off.corners.empty());
    EXPECT_NEAR(off.corners.back().z, -14.5f, 0.3f);

    // A start away from the mesh has no path at all.
    EXPECT_EQ(mesh.calculatePath({0, 30, -5}, {0, 0, -6}).status, NavPathStatus::Invalid);
}

TEST_F(NavMeshTest, BadTrianglesAreReportedByIndexAndTheRestStillBakes) {
    NavGeometry g;
    g.addQuad({-10, 0, -10}, {10, 0, 10}, 0);
    g.vertices.push_back({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    const int nanVertex = static_cast<int>(g.vertices.size() - 1);
    // The quad supplies triangles 0 and 1, so the added ones count from 2. The marks hold one
    // entry for each triangle and have to grow with every three indices.
    g.indices.insert(g.indices.end(), {0, 1, nanVertex}); // triangle 2
    g.marks.push_back(0);
    g.indices.insert(g.indices.end(), {0, 1, 99}); // triangle 3
    g.marks.push_back(0);
    g.indices.insert(g.indices.end(), {0, 2, 1}); // triangle 4
    // An area is a bit position in an int mask, and there is no bit 40.
    g.marks.push_back(40);

    const NavBuildReport report = bake(g);
    EXPECT_EQ(report.status, NavBuildStatus::Ok);
    // Looks for a part of a line, so the rest of the wording may change without breaking the test.
    auto mentions = [&](const std::string& text) {
        for (const std::string& line : report.problems)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(mentions("triangle 2 has a non-finite vertex"));
    EXPECT_TRUE(mentions("triangle 3 refers to a vertex that does not exist"));
    EXPECT_TRUE(mentions("triangle 4 has area 40"));
    // The quad beneath the bad triangles still has to be there.
    EXPECT_TRUE(mesh.samplePosition({0, 0, 0}, 0.5f).has_value());
}

TEST_F(NavMeshTest, OutOfRangeSettingsFallBackToDefaultsWithAProblemLine) {
    NavBuildSettings s;
    s.cellSize = 0.0f;
    // Infinity passes a plain test for being positive, so it has to be caught as non-finite.
    s.agentHeight = std::numeric_limits<float>::infinity();
    const NavBuildReport report = bake(floorWithWall(), s);
    EXPECT_EQ(report.status, NavBuildStatus::Ok);
    // Two lines exactly: the settings left at their defaults must not be reported. The checks
    // below also fix the order, agentHeight before cellSize, although the test sets them the other
    // way round.
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_NE(report.problems[0].find("agentHeight"), std::string::npos);
    EXPECT_NE(report.problems[1].find("cellSize"), std::string::npos);
    EXPECT_TRUE(mesh.samplePosition({5, 0, 5}, 0.5f).has_value());
}

TEST_F(NavMeshTest, RandomPointsLieOnTheMeshInTheAreasOfTheMask) {
    NavGeometry g;
    g.addQuad({-10, 0, -10}, {0, 0, 10}, 0);
    g.addQuad({0, 0.5f, -10}, {10, 0.5f, 10}, 2);
    ASSERT_EQ(bake(g).status, NavBuildStatus::Ok);
    std::uint32_t state = 12345;
    // The fixed seed repeats the same points on each run. The state is captured by reference, so
    // both calls in the loop below draw from one sequence.
    auto random01 = [&] {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 fit a float exactly, so the result reaches 0 but never
        // 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    int east = 0;
    for (int i = 0; i < 200; ++i) {
        const auto p = mesh.randomPoint(random01);
        ASSERT_TRUE(p.has_value());
        // Sampling again within 5 cm shows that the point is on the surface and not merely near
        // it.
        const auto hit = mesh.samplePosition(*p, 0.05f);
        ASSERT_TRUE(hit.has_value());
        east += p->x > 0.0f ? 1 : 0;
        const auto onlyWest = mesh.randomPoint(random01, 1);
        ASSERT_TRUE(onlyWest.has_value());
        EXPECT_LT(onlyWest->x, 0.0f);
    }
    // Uniform over the surface: the halves are the same size.
    EXPECT_GT(east, 70);
    // Of 200 points about 100 should fall east, with a standard deviation of about 7, so the
    // limits lie more than four deviations away.
    EXPECT_LT(east, 130);
}

TEST_F(NavMeshTest, TheInputHashChangesWithTheGeometryAndTheSettings) {
    const NavGeometry a = floorWithWall();
    NavGeometry b = a;
    // One centimetre is far less than a cell; the hash has to follow the input itself and not the
    // baked result.
    b.vertices[0].x += 0.01f;
    NavGeometry c = a;
    c.marks[0] = 1;
    NavBuildSettings taller;
    taller.agentHeight = 2.5f;
    const std::uint64_t h = hashNavInput(a, {});
    // A second copy of the scene gives the same hash, so the hash depends on contents and not on
    // addresses.
    EXPECT_EQ(h, hashNavInput(floorWithWall(), {}));
    EXPECT_NE(h, hashNavInput(b, {}));
    EXPECT_NE(h, hashNavInput(c, {}));
    EXPECT_NE(h, hashNavInput(a, taller));
    // Every setting of the list is part of the key.
    for (int k = 0; k < 8; ++k) {
        // The bound of 8 has to match the number of settings that forEachNavSetting() visits. If
        // the list were shorter, the last rounds would change nothing and fail; settings beyond
        // the eighth would go untested.
        NavBuildSettings changed;
        int index = 0;
        // Doubling and adding one works for int and float settings alike and alters every value
        // but -1, so a setting of 0 changes too.
        forEachNavSetting(changed, [&](const char*, auto& value) {
            if (index++ == k)
                value = value * 2 + 1;
        });
        EXPECT_NE(h, hashNavInput(a, changed)) << "setting " << k;
    }
}

TEST_F(NavMeshTest, TheBytesKeepEverySettingOfTheBake) {
    NavBuildSettings s;
    // Values other than the defaults, such as 0.4 for the usual 0.5 m radius, so a setting missing
    // from the bytes comes back different.
    s.agentRadius = 0.4f;
    s.agentHeight = 1.8f;
    s.maxSlope = 40.0f;
    s.stepHeight = 0.3f;
    s.cellSize = 0.3f;
    s.cellHeight = 0.15f;
    s.tileCells = 64;
    s.minRegionArea = 3.0f;
    const NavGeometry g = floorWithWall();
    ASSERT_EQ(mesh.build(g, s).status, NavBuildStatus::Ok);
    NavMesh loaded;
    // The hash has to be made with the same settings as the bake; with default settings the bytes
    // would be out of date.
    ASSERT_EQ(loaded.deserialize(mesh.serialize(), hashNavInput(g, s)), NavLoadStatus::Ok);
    EXPECT_EQ(loaded.settings(), s);
}

class NavMeshBytesTest : public NavMeshTest {
protected:
    void SetUp() override {
        geometry = floorWithWall();
        hash = hashNavInput(geometry, {});
        ASSERT_EQ(bake(geometry).status, NavBuildStatus::Ok);
        // The mesh records the hash of its input while building, and it has to equal the one a
        // caller works out beforehand to look for usable bytes.
        ASSERT_EQ(mesh.inputHash(), hash);
        bytes = mesh.serialize();
    }
    // Geometry, hash and bytes all describe the one bake made in SetUp(); a test that damages the
    // bytes works on a copy.
    NavGeometry geometry;
    std::uint64_t hash = 0;
    std::vector<std::uint8_t> bytes;
};

TEST_F(NavMeshBytesTest, LoadingTheBytesGivesBackTheSameMesh) {
    NavMesh loaded;
    ASSERT_EQ(loaded.deserialize(bytes, hash), NavLoadStatus::Ok);
    EXPECT_EQ(loaded.inputHash(), hash);
    EXPECT_EQ(loaded.polygonCount(), mesh.polygonCount());
    EXPECT_EQ(loaded.settings(), mesh.settings());
    // Compared exactly, without a tolerance: loading restores the stored numbers and does not bake
    // again.
    EXPECT_EQ(loaded.triangulation().vertices, mesh.triangulation().vertices);
    const NavPath a = mesh.calculatePath({0, 0, -5}, {0, 0, 5});
    const NavPath b = loaded.calculatePath({0, 0, -5}, {0, 0, 5});
    EXPECT_EQ(a.corners, b.corners);
    // Writing the loaded mesh gives the same bytes, so nothing is lost or reordered on the way.
    EXPECT_EQ(loaded.serialize(), bytes);
}

TEST_F(NavMeshBytesTest, BytesOfOtherGeometryAreStaleAndDamagedBytesCorruptAndNeitherChangesTheMesh) {
    NavMesh target;
    NavGeometry other;
    other.addQuad({0, 0, 0}, {5, 0, 5}, 0);
    // The target holds a different mesh from the one in the bytes, so even a load that fails
    // halfway would show in its vertices.
    ASSERT_EQ(target.build(other, {}).status, NavBuildStatus::Ok);
    const auto before = target.triangulation().vertices;

    // The bytes are whole but belong to other input, which calls for a new bake and is not damage.
    EXPECT_EQ(target.deserialize(bytes, hash + 1), NavLoadStatus::Stale);

    std::vector<std::uint8_t> versioned = bytes;
    versioned[4] ^= 0x7f; // format version
    // An unknown format version is also Stale, not Corrupt. The version lies in the header, before
    // the payload that the checksum covers.
    EXPECT_EQ(target.deserialize(versioned, hash), NavLoadStatus::Stale);

    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    EXPECT_EQ(target.deserialize(truncated, hash), NavLoadStatus::Corrupt);
    EXPECT_EQ(target.deserialize({}, hash), NavLoadStatus::Corrupt);
    // One flipped bit at the very start, just behind the 32-byte header, a third of the way in and
    // in the last byte. The status depends on the place hit, so only Ok is ruled out.
    for (std::size_t at : {std::size_t(0), std::size_t(40), bytes.size() / 3, bytes.size() - 1}) {
        std::vector<std::uint8_t> flipped = bytes;
        flipped[at] ^= 0x10;
        EXPECT_NE(target.deserialize(flipped, hash), NavLoadStatus::Ok) << at;
    }
    EXPECT_EQ(target.triangulation().vertices, before);
}

// Damage that keeps the checksum right (a file written wrongly, not torn): whatever the
// loader accepts must be safe to query. The header ends with the payload's FNV-1a checksum.
TEST_F(NavMeshBytesTest, DamagedBytesWithAMatchingChecksumAreRefusedOrSafeToQuery) {
    // The checksum takes 8 bytes, from 24 to 31, and the payload follows directly at 32.
    constexpr std::size_t kChecksumAt = 24, kPayloadAt = 32;
    std::uint32_t state = 99;
    // The low bits of such a generator repeat after short cycles, so 8 of them are dropped before
    // the remainders are taken.
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::uint8_t> b = bytes;
        // One to four bytes a round. The number is drawn once, in the loop's initialiser, and not
        // again at each test.
        for (int f = 0, flips = 1 + static_cast<int>(next() % 4); f < flips; ++f) {
            // Half of the damage goes to the settings, mesh parameters and first tile header.
            const std::size_t span = next() % 2 ? 300 : b.size() - kPayloadAt;
            // The index counts from the payload's start, and the wider span leaves out the
            // header's length, so the write stays within the bytes. A drawn byte may equal the old
            // one, so a round can leave the payload unchanged.
            b[kPayloadAt + next() % span] = static_cast<std::uint8_t>(next());
        }
        // Worked out after the damage and over the payload alone, so the checksum fits and the
        // loader has to judge the contents themselves.
        std::uint64_t sum = 14695981039346656037ull;
        for (std::size_t i = kPayloadAt; i < b.size(); ++i)
            sum = (sum ^ b[i]) * 1099511628211ull;
        std::memcpy(b.data() + kChecksumAt, &sum, sizeof sum);
        NavMesh loaded;
        if (loaded.deserialize(b, hash) != NavLoadStatus::Ok) {
            ++refused;
            continue;
        }
        // The answers are not looked at; the queries only have to return on whatever mesh was
        // accepted.
        loaded.samplePosition({1, 0, 1}, 3.0f);
        // Squaring 1e30 goes past the range of a float, so an extreme reach is tried on the
        // damaged mesh too.
        loaded.samplePosition({1, 0, 1}, 1e30f);
        loaded.calculatePath({-10, 0, -10}, {10, 0, 10});
        loaded.calculatePath({-10, 0, -10}, {1e7f, 0, 0});
        loaded.triangulation();
        loaded.randomPoint([] { return 0.3f; });
    }
    // Shows that the damage reaches fields the loader checks; with hardly any refusals the rounds
    // would prove little.
    EXPECT_GT(refused, 100);
}

TEST_F(NavMeshBytesTest, AnEmptyMeshRoundTripsAsEmpty) {
    NavMesh empty;
    NavGeometry nothing;
    empty.build(nothing, {});
    const std::uint64_t h = hashNavInput(nothing, {});
    NavMesh loaded;
    // Loading an empty mesh is a success: the Empty status belongs to the bake, and the stored
    // hash spares the caller another bake of the same input.
    ASSERT_EQ(loaded.deserialize(empty.serialize(), h), NavLoadStatus::Ok);
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(loaded.inputHash(), h);
}

} // namespace
} // namespace engine
