// The map view's projection, edge sticking and culling, and route guidance on small fixtures.
#include "engine/city/map_route.h"
#include "engine/city/map_view.h"
#include "engine/nav/nav_mesh.h"
#include "tests/engine/nav/nav_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// A 200 × 200 pixel view 100 m across: 2 pixels a metre, a disc of radius 100 px.
void setUp(MapView& v, bool round = true) {
    v.setViewRect({{0.0f, 0.0f}, {200.0f, 200.0f}});
    v.metresAcross = 100.0f;
    v.round = round;
    v.edgeMargin = 10.0f;
    v.centre = {50.0f, -20.0f};
}

void expectNear(Vec2 a, Vec2 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

TEST(MapViewProjection, TheHeadingPointsUpAndNorthIsUpAtZero) {
    struct Case {
        float heading;
        Vec2 worldOffset; // from the view's centre, x and z
        Vec2 onScreen;    // pixels from the rect's centre
    };
    const Case cases[] = {
        {0.0f, {0, 10}, {0, 20}},    // north-up: north is up
        {0.0f, {10, 0}, {20, 0}},    // and east to the right
        {90.0f, {10, 0}, {0, 20}},   // facing east: east is up
        {90.0f, {0, 10}, {-20, 0}},  // and north to the left
        {180.0f, {0, 10}, {0, -20}}, // facing south: north is down
        {-45.0f, {-10, 10}, {0, 28.2843f}},
    };
    for (const Case& c : cases) {
        MapView v;
        setUp(v);
        v.heading = c.heading;
        const Vec2 world = v.centre + c.worldOffset;
        expectNear(v.worldToView(world), c.onScreen);
        expectNear(v.viewToWorld(v.worldToView(world)), world);
    }
}

TEST(MapViewProjection, TheZoomScalesDistances) {
    MapView v;
    setUp(v);
    EXPECT_FLOAT_EQ(v.pixelsPerMetre(), 2.0f);
    v.metresAcross = 400.0f;
    expectNear(v.worldToView(v.centre + Vec2(0, 40)), {0, 20});
}

TEST(MapViewEdges, BlipsBeyondTheEdgeStickToItOnTheirRay) {
    struct Case {
        bool round;
        float heading;
        Vec2 worldOffset;
        bool onEdge;
        Vec2 offset;    // where it is drawn, pixels from the centre
        Vec2 direction; // where it points
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {true, 0.0f, {10, 0}, false, {20, 0}, {1, 0}},  // inside: where it is
        {true, 0.0f, {200, 0}, true, {90, 0}, {1, 0}},  // east, far: on the right edge
        {true, 90.0f, {200, 0}, true, {0, 90}, {0, 1}}, // facing east it is ahead: the top
        {true, 0.0f, {-100, -100}, true, {-90 * d, -90 * d}, {-d, -d}},
        {true, 0.0f, {0, 46}, true, {0, 90}, {0, 1}},            // within the margin of the rim
        {false, 0.0f, {-100, -100}, true, {-90, -90}, {-d, -d}}, // a square's corner
        {false, 0.0f, {200, 50}, true, {90, 22.5f}, {0.97014f, 0.24254f}},
        {false, 0.0f, {44, 44}, false, {88, 88}, {d, d}}, // a square reaches its corners
    };
    for (const Case& c : cases) {
        MapView v;
        setUp(v, c.round);
        v.heading = c.heading;
        MapBlip b;
        b.position = v.centre + c.worldOffset;
        const BlipPlacement p = v.placeBlip(b);
        EXPECT_TRUE(p.visible);
        EXPECT_EQ(p.onEdge, c.onEdge) << c.worldOffset.x << "," << c.worldOffset.y;
        expectNear(p.offset, c.offset, 1e-2f);
        expectNear(p.direction, c.direction, 1e-3f);
    }
}

TEST(MapViewEdges, ABlipThatDoesNotStickIsHiddenBeyondTheEdge) {
    MapView v;
    setUp(v);
    MapBlip b;
    b.stickToEdge = false;
    b.position = v.centre + Vec2(0, 30);
    EXPECT_TRUE(v.placeBlip(b).visible);
    b.position = v.centre + Vec2(0, 300);
    EXPECT_FALSE(v.placeBlip(b).visible);
}

TEST(MapViewDrawing, OnlyShapesUnderTheViewAreDrawnAndAllOfItStaysInsideTheDisc) {
    CityMap map;
    map.min = {-1000, -1000};
    map.max = {1000, 1000};
    // A big square under the view, cut by the disc, and a building far away.
    map.shapes.push_back({MapFeature::Road, {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}}});
    map.shapes.push_back({MapFeature::Building, {{480, 480}, {530, 480}, {530, 530}, {480, 530}}});
    MapView v;
    setUp(v);
    v.setMap(&map);
    v.heading = 30.0f;
    v.route = {v.centre, v.centre + Vec2(0, 500)}; // runs out of the view
    MapBlip far;
    far.position = {940, 940};
    v.blips = {far};
    std::vector<UiTriangle> tris;
    v.buildTriangles(tris);
    EXPECT_EQ(v.lastShapesDrawn(), 1);
    ASSERT_FALSE(tris.empty());
    for (const UiTriangle& t : tris)
        for (Vec2 p : {t.a, t.b, t.c})
            EXPECT_LE(glm::length(p - Vec2(100, 100)), 100.01f);

    // Moved over the building at the square's corner, the view draws both.
    v.centre = {500, 500};
    tris.clear();
    v.buildTriangles(tris);
    EXPECT_EQ(v.lastShapesDrawn(), 2);
}

TEST(MapViewDrawing, AViewWithoutSizeOrAlphaDrawsNothing) {
    MapView v;
    setUp(v);
    v.color.a = 0.0f;
    std::vector<UiTriangle> tris;
    v.buildTriangles(tris);
    EXPECT_TRUE(tris.empty());
    v.color.a = 1.0f;
    v.setViewRect({{10, 10}, {10, 10}});
    v.buildTriangles(tris);
    EXPECT_TRUE(tris.empty());
}

class FootRoutes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mesh.build(testing::floorWithWall(), {}).status, NavBuildStatus::Ok); }
    RouteFinder finder() {
        return [this](Vec3 from, Vec3 to) { return footRoute(mesh, from, to, kNavAllAreas); };
    }
    NavMesh mesh;
};

TEST_F(FootRoutes, TheRouteLeadsRoundTheWallFromTheStartToTheTarget) {
    const Vec3 from(0, 0, -5), to(0, 0, 5);
    const RoutePlan plan = footRoute(mesh, from, to, kNavAllAreas);
    ASSERT_EQ(plan.status, RouteStatus::Found);
    EXPECT_NEAR(plan.points.front().x, from.x, 0.01f);
    EXPECT_NEAR(plan.points.front().z, from.z, 0.01f);
    EXPECT_NEAR(plan.points.back().z, to.z, 0.01f);
    // Round the wall's end at x = 9: about 2 · √(9² + 5²).
    EXPECT_GT(plan.length, 19.0f);
    EXPECT_LT(plan.length, 23.0f);
    EXPECT_FLOAT_EQ(plan.length, pathLength(plan.points));
}

TEST_F(FootRoutes, NoWayThereIsNoRoute) {
    NavMesh cut;
    ASSERT_EQ(cut.build(testing::floorCutInTwo(), {}).status, NavBuildStatus::Ok);
    const RoutePlan plan = footRoute(cut, {0, 0, -5}, {0, 0, 5}, kNavAllAreas);
    EXPECT_EQ(plan.status, RouteStatus::NoRoute);
    EXPECT_TRUE(plan.points.empty());
    EXPECT_EQ(footRoute(mesh, {0, 0, -5}, {200, 0, 5}, kNavAllAreas).status, RouteStatus::NoRoute);
}

TEST_F(FootRoutes, TheGuideFollowsThePlayerAndSearchesAgainOnlyWhenItMust) {
    RouteGuide guide;
    const Vec3 target(0, 0, 5);
    float now = 0.0f;
    ASSERT_TRUE(guide.update({0, 0, -5}, target, now, finder()));
    const float full = guide.length();

    // Walking along the route: no search, the line starts at the player and shortens.
    const Vec3 along = guide.points()[0] + (guide.points()[1] - guide.points()[0]) * 0.5f;
    now += 0.3f;
    EXPECT_FALSE(guide.update(along, target, now, finder()));
    EXPECT_NEAR(guide.points()[0].x, along.x, 1e-3f);
    EXPECT_LT(guide.length(), full - 1.0f);
    EXPECT_EQ(guide.searches(), 1);

    // A turn off the route is answered at the next look, well within a second.
    now += 0.05f;
    const Vec3 off(-12, 0, -12);
    bool searched = false;
    for (int i = 0; i < 20 && !searched; ++i) {
        now += 0.05f;
        searched = guide.update(off, target, now, finder());
    }
    EXPECT_TRUE(searched);
    EXPECT_LE(now, 0.35f + 0.05f + guide.checkSeconds + 0.051f);
    EXPECT_EQ(guide.searches(), 2);
    EXPECT_NEAR(guide.points()[0].x, off.x, 0.01f);

    // The target moving on searches at once; losing it clears the route.
    EXPECT_TRUE(guide.update(off, Vec3(10, 0, 10), now, finder()));
    guide.update(off, std::nullopt, now, finder());
    EXPECT_EQ(guide.status(), RouteStatus::None);
    EXPECT_TRUE(guide.points().empty());
}

// Four one-way lanes round a 100 m square.
LaneGraph squareLoop() {
    LaneGraph g;
    const Vec3 corners[] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    for (int i = 0; i < 4; ++i) {
        Lane l;
        l.id = i;
        l.centre = {corners[i], corners[(i + 1) % 4]};
        l.next = {(i + 1) % 4};
        g.lanes.push_back(l);
    }
    return g;
}

TEST(LaneRoutes, TheCarRouteKeepsToTheDrivingDirection) {
    const LaneGraph g = squareLoop();
    struct Case {
        Vec3 from, to;
        float length;
    };
    const Case cases[] = {
        {{10, 0, 2}, {50, 0, -2}, 44.0f},   // ahead on the same lane (with the steps off it)
        {{10, 0, 0}, {5, 0, 0}, 395.0f},    // just behind: all the way round
        {{50, 0, 0}, {100, 0, 50}, 100.0f}, // round the corner onto the next lane
    };
    for (const Case& c : cases) {
        const RoutePlan plan = laneRoute(g, c.from, c.to);
        ASSERT_EQ(plan.status, RouteStatus::Found);
        EXPECT_NEAR(plan.length, c.length, 0.5f) << c.from.x << " -> " << c.to.x;
        EXPECT_NEAR(plan.points.front().x, c.from.x, 1e-3f);
        EXPECT_NEAR(plan.points.back().z, c.to.z, 1e-3f);
    }
    EXPECT_EQ(laneRoute(g, {10, 0, 0}, {500, 0, 500}).status, RouteStatus::NoRoute);
}

} // namespace
} // namespace engine
