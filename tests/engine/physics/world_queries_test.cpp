/*
 * Places shapes at known spots and checks raycast, raycastAll, overlapSphere and overlapBox
 * against answers worked out by hand. The cases cover exact geometry, trigger and layer filters,
 * the order of results, bad input, and shapes that change between queries. Overlaps fill a vector
 * supplied by the caller and replace what it held, which is why one vector serves several queries
 * in a row. Many positions lie just inside or just outside a surface, so moving a shape or a probe
 * even slightly can turn a case around.
 */
#include "tests/engine/physics/world_fixture.h"

#include <cmath>
#include <limits>

using namespace engine;
using physics_test::WorldTest;

namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST_F(WorldTest, RayGivesThePointNormalAndDistanceOnTheFaceOfABox) {
    // A 2 x 4 x 6 box at (10, 0, 0), turned 90 degrees about y: its x extent becomes 6.
    const ShapeId id = staticShape(box({2, 4, 6}), {10, 0, 0}, angleAxis(90, vec3::up));
    // After the turn the half extents are 3, 2 and 1, so the faces are at x = 7 and 13, y = 2 and
    // z = -1. The third direction has length 3, yet the distance stays 4 in world units and not
    // 4/3.
    struct Case {
        Vec3 origin, dir, point, normal;
        float distance;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {7, 0, 0}, {-1, 0, 0}, 7},
        {{10, 10, 0}, {0, -1, 0}, {10, 2, 0}, {0, 1, 0}, 8},
        {{10, 0.5f, -5}, {0, 0, 3}, {10, 0.5f, -1}, {0, 0, -1}, 4}, // direction need not be unit
        {{20, 0, 0}, {-1, 0, 0}, {13, 0, 0}, {1, 0, 0}, 7},
    };
    for (const Case& c : cases) {
        auto hit = world.raycast(c.origin, c.dir, 100);
        // Stops the test on a miss, before the empty result is read below.
        ASSERT_TRUE(hit.has_value()) << c.origin.x << "," << c.origin.y << "," << c.origin.z;
        expectNear(hit->point, c.point);
        expectNear(hit->normal, c.normal);
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
        EXPECT_EQ(hit->shape, id);
        EXPECT_FALSE(hit->body) << "a static shape has no body";
    }
    // The near face is at 7, so 6.9 falls just short.
    EXPECT_FALSE(world.raycast({0, 0, 0}, {1, 0, 0}, 6.9f)) << "the box is beyond the ray's length";
    EXPECT_FALSE(world.raycast({0, 0, 0}, {-1, 0, 0}, 100)) << "pointing away";
    EXPECT_FALSE(world.raycast({10, 0, 0}, {1, 0, 0}, 100)) << "starting inside a shape does not hit it";
}

TEST_F(WorldTest, RayHitsOnABodyNameTheShapeAndItsBody) {
    int owner = 0, collider = 0;
    const BodyId b = body({0, 0, 5});
    // The user pointers are only compared by address, so two plain ints will do.
    world.setBodyUser(b, &owner);
    ShapeDesc d = sphere(0.5f);
    d.user = &collider;
    // The offset is in the body's frame: the sphere's centre is at (0, 1, 5), and its surface
    // meets the ray at 5 - 0.5 = 4.5.
    const ShapeId s = attach(b, d, {0, 1, 0});
    // An infinite length is valid input and means no limit.
    auto hit = world.raycast({0, 1, 0}, {0, 0, 1}, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->shape, s);
    EXPECT_EQ(hit->body, b);
    EXPECT_EQ(hit->shapeUser, &collider);
    EXPECT_EQ(hit->bodyUser, &owner);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
}

TEST_F(WorldTest, CapsuleAndMeshHitsFaceTheRay) {
    staticShape(capsule(0.5f, 3.0f, CapsuleDirection::Z), {0, 0, 0});
    // At z = 0.5 the ray meets the straight part, which runs from z = -1 to 1, so the normal is
    // exactly up.
    auto side = world.raycast({0, 5, 0.5f}, {0, -1, 0}, 10);
    ASSERT_TRUE(side);
    EXPECT_NEAR(side->point.y, 0.5f, 1e-4f);
    expectNear(side->normal, {0, 1, 0});
    auto cap = world.raycast({0, 0, 5}, {0, 0, -1}, 10);
    ASSERT_TRUE(cap);
    EXPECT_NEAR(cap->point.z, 1.5f, 1e-4f) << "the cap ends at half the height";

    ShapeDesc m;
    m.type = ShapeType::Mesh;
    m.mesh.vertices = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
    m.mesh.indices = {0, 1, 2};
    staticShape(m, {20, 0, 0});
    // The ray starts 5 above the triangle going down, then 5 below it going up. The normal turns
    // to face the ray each time, whatever the winding of the vertices.
    for (float dirY : {-1.0f, 1.0f}) {
        auto hit = world.raycast({20, -5 * dirY, 0}, {0, dirY, 0}, 10);
        ASSERT_TRUE(hit) << "both faces of a triangle are hit";
        EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
        EXPECT_NEAR(hit->normal.y, -dirY, 1e-4f);
    }
}

TEST_F(WorldTest, QueriesIgnoreOrHitTriggersAsAsked) {
    const ShapeId trigger = staticShape(box({1, 1, 1}, 0, true), {0, 0, 3});
    const ShapeId wall = staticShape(box({1, 1, 1}), {0, 0, 6});
    // The last two rows set the world's default against the handling passed in, to show that an
    // explicit choice wins.
    struct Case {
        bool worldDefault;
        TriggerHandling handling;
        bool hitsTrigger;
    } cases[] = {
        {true, TriggerHandling::Default, true},
        {false, TriggerHandling::Default, false},
        {true, TriggerHandling::Ignore, false},
        {false, TriggerHandling::Collide, true},
    };
    for (const Case& c : cases) {
        world.setQueriesHitTriggers(c.worldDefault);
        auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, c.handling);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->shape, c.hitsTrigger ? trigger : wall);
        std::vector<ShapeId> found;
        // The sphere spans z = 2.5 to 6.5 and reaches both shapes, while the small box below lies
        // wholly inside the trigger.
        world.overlapSphere({0, 0, 4.5f}, 2.0f, kAllLayers, c.handling, found);
        EXPECT_EQ(found.size(), c.hitsTrigger ? 2u : 1u);
        world.overlapBox({0, 0, 3}, {0.2f, 0.2f, 0.2f}, Quat(1, 0, 0, 0), kAllLayers, c.handling, found);
        EXPECT_EQ(found.size(), c.hitsTrigger ? 1u : 0u);
    }
}

TEST_F(WorldTest, RaycastAllListsHitsNearestFirstAndEqualDistancesInCreationOrder) {
    // Created first but farthest away, so creation order alone would put it in the wrong place.
    const ShapeId far = staticShape(box({1, 1, 1}), {0, 0, 10});
    // The two near boxes span x = -0.1 to 0.9 and -0.9 to 0.1. Both cover the ray at x = 0, with
    // their faces at z = 4.5.
    const ShapeId nearB = staticShape(box({1, 1, 1}), {0.4f, 0, 5});
    const ShapeId nearA = staticShape(box({1, 1, 1}), {-0.4f, 0, 5}); // same face distance as nearB
    std::vector<RayHit> hits;
    world.raycastAll({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, TriggerHandling::Default, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].shape, nearB) << "created before nearA";
    EXPECT_EQ(hits[1].shape, nearA);
    EXPECT_EQ(hits[2].shape, far);
    auto closest = world.raycast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(closest);
    EXPECT_EQ(closest->shape, nearB) << "the closest hit breaks ties the same way";
}

TEST_F(WorldTest, OverlapsComeInTheOrderTheShapesWereCreatedEvenInReusedSlots) {
    std::vector<ShapeId> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(staticShape(sphere(0.5f), {float(i), 0, 0}));
    world.destroyShape(made[1]);
    // Listing by slot would put this shape second; creation order puts it last.
    const ShapeId late = staticShape(sphere(0.5f), {-1, 0, 0}); // takes the freed slot
    std::vector<ShapeId> found;
    // The sphere spans x = -1.5 to 4.5, enough to reach all four remaining shapes.
    world.overlapSphere({1.5f, 0, 0}, 3.0f, kAllLayers, TriggerHandling::Default, found);
    const std::vector<ShapeId> expected{made[0], made[2], made[3], late};
    EXPECT_EQ(found, expected);
    world.overlapBox({1.5f, 0, 0}, {3, 1, 1}, Quat(1, 0, 0, 0), kAllLayers, TriggerHandling::Default, found);
    EXPECT_EQ(found, expected);
}

TEST_F(WorldTest, LayerMasksChooseWhatQueriesSee) {
    const ShapeId onDefault = staticShape(box({1, 1, 1}, 0), {0, 0, 2});
    const ShapeId onIgnoreRaycast = staticShape(box({1, 1, 1}, 2), {0, 0, 4});
    const ShapeId onEight = staticShape(box({1, 1, 1}, 8), {0, 0, 6});
    // Bit n of a mask stands for layer n. The boxes stand in a row at z = 2, 4 and 6, so the first
    // hit is the nearest one the mask lets through. The default raycast mask leaves out layer 2,
    // hence two overlaps instead of three.
    struct Case {
        std::uint32_t mask;
        ShapeId first;
        std::size_t overlaps;
    } cases[] = {
        {kAllLayers, onDefault, 3},
        {kDefaultRaycastLayers, onDefault, 2},
        {1u << 2, onIgnoreRaycast, 1},
        {1u << 8, onEight, 1},
        {(1u << 8) | (1u << 2), onIgnoreRaycast, 2},
    };
    for (const Case& c : cases) {
        auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->shape, c.first);
        std::vector<ShapeId> found;
        // The sphere spans z = 1 to 7 and touches all three boxes, so only the mask changes the
        // count.
        world.overlapSphere({0, 0, 4}, 3, c.mask, TriggerHandling::Default, found);
        EXPECT_EQ(found.size(), c.overlaps);
    }
    // Nothing is on layer 9.
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << 9));
}

TEST_F(WorldTest, SphereAndBoxOverlapsFollowTheExactShapes) {
    staticShape(box({2, 2, 2}), {0, 0, 0});
    staticShape(capsule(0.5f, 2.0f), {10, 0, 0});
    ShapeDesc m;
    m.type = ShapeType::Mesh;
    m.mesh.vertices = {{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}};
    m.mesh.indices = {0, 1, 2};
    staticShape(m, {20, 0, 0});
    // The box's edge is at (1, 1): from (1.7, 1.7) it is 0.7 * 1.414 = 0.99 away, beyond 0.9, and
    // from (1.6, 1.6) it is 0.85. The capsule's top is at y = 1, so the gaps are 0.6 and 0.4
    // against a radius of 0.55. The triangle lies at y = 0, so its gaps are simply 0.5 and 0.3
    // against 0.4.
    struct Case {
        Vec3 centre;
        float radius;
        bool found;
        const char* what;
    } cases[] = {
        {{1.7f, 1.7f, 0}, 0.9f, false, "beside the box's edge, inside its bounds' corner"},
        {{1.6f, 1.6f, 0}, 0.9f, true, "touching the edge"},
        {{10, 1.6f, 0}, 0.55f, false, "above the capsule's cap"},
        {{10, 1.4f, 0}, 0.55f, true, "on the cap"},
        {{20, 0.5f, 0}, 0.4f, false, "above the triangle"},
        {{20, 0.3f, 0}, 0.4f, true, "touching the triangle"},
    };
    std::vector<ShapeId> found;
    for (const Case& c : cases) {
        world.overlapSphere(c.centre, c.radius, kAllLayers, TriggerHandling::Default, found);
        EXPECT_EQ(!found.empty(), c.found) << c.what;
    }
    // A thin box turned 45 degrees reaches a corner its axis-aligned bounds would not.
    const Quat turned = angleAxis(45, vec3::forward);
    // A half extent of 1.0 reaches back to x = 1.6, short of the face at 1. The next call's 2.0
    // reaches 0.6.
    world.overlapBox({2.6f, 0, 0}, {1.0f, 0.05f, 0.5f}, Quat(1, 0, 0, 0), kAllLayers,
                     TriggerHandling::Default, found);
    EXPECT_TRUE(found.empty());
    world.overlapBox({2.6f, 0, 0}, {2.0f, 0.05f, 0.5f}, Quat(1, 0, 0, 0), kAllLayers,
                     TriggerHandling::Default, found);
    EXPECT_EQ(found.size(), 1u);
    // The long side runs across the diagonal, so only the 0.05 half thickness points at the corner
    // 0.85 away. The bounds still reach x = 0.86, so a test on bounds alone would report a hit.
    world.overlapBox({1.6f, 1.6f, 0}, {1.0f, 0.05f, 0.5f}, angleAxis(-45, vec3::forward), kAllLayers,
                     TriggerHandling::Default, found);
    EXPECT_TRUE(found.empty())
        << "turned along the corner's tangent it stays outside, though its bounds reach in";
    // Now the long side points along the diagonal, and its half length of 1.0 covers the 0.85.
    world.overlapBox({1.6f, 1.6f, 0}, {1.0f, 0.05f, 0.5f}, turned, kAllLayers, TriggerHandling::Default,
                     found);
    EXPECT_EQ(found.size(), 1u) << "turned towards the corner it reaches in";
    // The bottom is at 1.25 - 0.3 = 0.95, under the capsule's top at 1.
    world.overlapBox({10, 1.25f, 0}, {0.3f, 0.3f, 0.3f}, Quat(1, 0, 0, 0), kAllLayers,
                     TriggerHandling::Default, found);
    EXPECT_EQ(found.size(), 1u) << "a box against the capsule's cap";
    // Boxes against the capsule (radius 0.5, caps centred at y = +-0.5) just clear and just in.
    const Quat yawed = angleAxis(45, vec3::up);
    // Yawed by 45 degrees, a half extent of 0.3 reaches 0.424, so the corner is at 10.506 from a
    // centre of 10.93 and at 10.496 from 10.92, either side of the surface at 10.5. At the
    // shoulder the box's corner is (0.36, 0.36) from the cap's centre, 0.509 away, then (0.345,
    // 0.345), 0.488 away, against a radius of 0.5. The bar sticks out on both sides, so none of
    // its corners is inside.
    struct BoxCase {
        Vec3 centre;
        Vec3 half;
        Quat rotation;
        bool found;
        const char* what;
    } boxes[] = {
        {{10, 1.31f, 0}, {0.3f, 0.3f, 0.3f}, Quat(1, 0, 0, 0), false, "a hair above the cap"},
        {{10.93f, 0, 0}, {0.3f, 0.3f, 0.3f}, yawed, false, "its corner short of the side"},
        {{10.92f, 0, 0}, {0.3f, 0.3f, 0.3f}, yawed, true, "its corner in the side"},
        {{10.56f, 1.06f, 0}, {0.2f, 0.2f, 0.2f}, Quat(1, 0, 0, 0), false, "off the cap's shoulder"},
        {{10.545f, 1.045f, 0}, {0.2f, 0.2f, 0.2f}, Quat(1, 0, 0, 0), true, "on the cap's shoulder"},
        {{10, 0, 0}, {3.0f, 0.05f, 0.05f}, Quat(1, 0, 0, 0), true, "a bar through the middle"},
    };
    for (const BoxCase& c : boxes) {
        world.overlapBox(c.centre, c.half, c.rotation, kAllLayers, TriggerHandling::Default, found);
        EXPECT_EQ(!found.empty(), c.found) << c.what;
    }
    // Tilted, the box reaches down (0.3 + 0.1) * 0.707 = 0.28 from y = 0.2 and crosses the
    // triangle; lying flat it would reach only 0.1.
    world.overlapBox({20, 0.2f, 0}, {0.3f, 0.1f, 0.3f}, turned, kAllLayers, TriggerHandling::Default, found);
    EXPECT_EQ(found.size(), 1u) << "a box against the mesh";
}

TEST_F(WorldTest, QueriesWithBadInputFindNothingAndSaySo) {
    // The box sits where sound versions of these queries would find it, so an empty answer comes
    // from the bad value and not from a miss.
    staticShape(box({1, 1, 1}), {0, 0, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(world.raycast({nan, 0, 0}, {1, 0, 0}, 10));
    EXPECT_TRUE(logged("non-finite"));
    EXPECT_FALSE(world.raycast({-5, 0, 0}, {0, 0, 0}, 10)) << "a zero direction hits nothing";
    EXPECT_FALSE(world.raycast({-5, 0, 0}, {1, 0, 0}, -1)) << "a negative length hits nothing";
    std::vector<ShapeId> found;
    world.overlapSphere({0, 0, 0}, nan, kAllLayers, TriggerHandling::Default, found);
    EXPECT_TRUE(found.empty());
    // A quaternion of all zeros has no length and describes no rotation.
    world.overlapBox({0, 0, 0}, {1, 1, 1}, Quat(0, 0, 0, 0), kAllLayers, TriggerHandling::Default, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(WorldTest, QueriesSeeShapesMadeMovedSwitchedOffAndDestroyedSinceTheLastQuery) {
    // Enough shapes that the query trees are rebuilt along the way, and a few changes that
    // come between rebuilds; every answer must match the shapes as they are now.
    std::vector<ShapeId> row;
    // Boxes one unit wide stand three apart, so a ray down at i * 3 can meet only box i.
    for (int i = 0; i < 50; ++i)
        row.push_back(staticShape(box({1, 1, 1}), {i * 3.0f, 0, 0}));
    const BodyId b = body({0, 0, 20}, 1, true);
    const ShapeId onBody = attach(b, sphere(0.5f));
    // Casts down from 5 above to 5 below the point, and returns an empty id when nothing is there.
    auto hitsAt = [&](Vec3 p) {
        auto h = world.raycast(p + Vec3{0, 5, 0}, {0, -1, 0}, 10);
        return h ? h->shape : ShapeId{};
    };
    // This query comes before the changes, so the world has already answered from the old layout
    // once.
    EXPECT_EQ(hitsAt({30, 0, 0}), row[10]);
    world.setShapePlacement(row[10], at({30, 0, 50}));
    world.setEnabled(row[20], false);
    world.destroyShape(row[30]);
    const ShapeId late = staticShape(box({1, 1, 1}), {300, 0, 0});
    // The sphere is moved only through its body and must follow it.
    world.setBodyPose(b, at({0, 0, 40}));
    EXPECT_EQ(hitsAt({30, 0, 0}), ShapeId{}) << "moved away";
    EXPECT_EQ(hitsAt({30, 0, 50}), row[10]) << "found where it went";
    EXPECT_EQ(hitsAt({60, 0, 0}), ShapeId{}) << "switched off";
    EXPECT_EQ(hitsAt({90, 0, 0}), ShapeId{}) << "destroyed";
    EXPECT_EQ(hitsAt({300, 0, 0}), late);
    EXPECT_EQ(hitsAt({0, 0, 20}), ShapeId{}) << "the body left";
    EXPECT_EQ(hitsAt({0, 0, 40}), onBody);
    // Many more changes than the short list of moved shapes holds.
    for (int i = 0; i < 50; i += 2)
        if (world.isValid(row[i]) && i != 10 && i != 20)
            world.setShapePlacement(row[i], at({i * 3.0f, 0, -10}));
    std::vector<ShapeId> found;
    // The box spans x = -5 to 155 and z = -11 to -9, which covers the moved row but neither the
    // untouched one at z = 0 nor the shape at x = 300.
    world.overlapBox({75, 0, -10}, {80, 1, 1}, Quat(1, 0, 0, 0), kAllLayers, TriggerHandling::Default, found);
    EXPECT_EQ(found.size(), 22u) << "the 25 even ones but 10, 20 and the destroyed 30";
    // Box 20 still stands in this row but is switched off, so it is not counted.
    world.overlapBox({75, 0, 0}, {80, 1, 1}, Quat(1, 0, 0, 0), kAllLayers, TriggerHandling::Default, found);
    EXPECT_EQ(found.size(), 25u) << "the odd ones, still in place";
}
