// The city built into a running engine by a CityBuilder: its drawing, colliders, doors and
// navigation; bodies walking round a block and stopped by a building; spawn points clear of
// everything solid; objects put on landmarks; a description that cannot be read.
#include "engine/city/city_builder.h"
#include "engine/city/landmark_place.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_shape.h"
#include "engine/render/static_shapes.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace engine {
namespace {

using testing::TestWorld;

// The world and its city are built once for the suite, and the tests share them. Nothing a test
// creates is removed afterwards: walkers, Supplier, Customer and Lost stay in the world for the
// tests that run later. A new test should therefore leave no solid body on a spawn point, since
// the spawn test asks about colliders on all layers.
class CityScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The 1/50 here is the same figure as the 0.02 by which walk() turns seconds into steps;
        // change the two together.
        world_ = new TestWorld(1.0f / 50.0f);
        city_ = &world_->create("City").addComponent<CityBuilder>();
        world_->step(2); // the navigation mesh is baked after the first frame's routines
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    TestWorld& world() { return *world_; }
    // Dereferences without a check, so it may only be used once the builder has made a layout. The
    // same goes for at(), which also needs a landmark name that the city has.
    const CityLayout& layout() { return *city_->layout(); }
    Vec3 at(const char* landmark) { return layout().landmark(landmark)->position; }

    // A person-sized body, its rotation held.
    Rigidbody& walker(Vec3 at) {
        // The position given is where the feet go. The capsule is 1.8 high with its centre at 0.9,
        // so its lowest point is the object's origin; the extra 0.02 starts it just above the
        // ground rather than touching it.
        GameObject& o = world().create("Walker");
        o.layer = 8;
        o.transform().setPosition(at + Vec3(0.0f, 0.02f, 0.0f));
        auto& capsule = o.addComponent<CapsuleCollider>();
        capsule.setRadius(0.3f);
        capsule.setHeight(1.8f);
        capsule.setCenter({0.0f, 0.9f, 0.0f});
        Rigidbody& body = o.addComponent<Rigidbody>();
        body.setMass(70.0f);
        // With rotation frozen, a contact with a wall or kerb cannot tip the capsule over, and its
        // origin stays at its feet.
        body.setConstraints(Freeze::Rotation);
        return body;
    }

    // Steers the body at walking pace through the points; returns where it ends up.
    Vec3 walk(Rigidbody& body, const std::vector<Vec3>& points, float seconds) {
        // Index of the point being steered for. It only grows, so a point once reached is not
        // returned to, and when it equals the size the body has arrived and stands still for the
        // time left.
        std::size_t next = 0;
        // A walk of 4 seconds is 200 steps.
        const int steps = static_cast<int>(seconds / 0.02f);
        for (int i = 0; i < steps; ++i) {
            const Vec3 p = body.transform().position();
            // Distance is measured on the ground plane only, so a point at another height, such as
            // the centre of a building, still counts. Several points may be passed in one step,
            // and a path that begins where the body already stands does not hold it back.
            while (next < points.size() && std::hypot(points[next].x - p.x, points[next].z - p.z) < 0.4f)
                ++next;
            // The vertical speed is carried over from the physics; writing zero here would cancel
            // the fall that gravity builds up between steps.
            Vec3 v(0.0f, body.velocity().y, 0.0f);
            if (next < points.size()) {
                // The loop above leaves a gap of at least 0.4 m to this point, so the direction
                // has a length to be normalised by.
                const Vec3 flat = normalizeSafe(Vec3(points[next].x - p.x, 0.0f, points[next].z - p.z));
                v.x = flat.x * 3.0f;
                v.z = flat.z * 3.0f;
            }
            // Set afresh before each step, so what a collision took from the horizontal speed is
            // given back, and the body keeps pressing against whatever blocks it.
            body.setVelocity(v);
            world().stepFixed(1);
        }
        return body.transform().position();
    }

    static TestWorld* world_;
    // Points at a component that belongs to an object in world_, so it is valid only as long as
    // that world and has no delete of its own.
    static CityBuilder* city_;
};

TestWorld* CityScene::world_ = nullptr;
CityBuilder* CityScene::city_ = nullptr;

TEST_F(CityScene, TheBuilderMakesTheBatchTheCollidersTheDoorsAndTheNavigationMesh) {
    ASSERT_NE(city_->layout(), nullptr);
    EXPECT_EQ(CityBuilder::current(world().engine()), city_->layout());
    GameObject& root = city_->gameObject();
    const StaticShapes* batch = root.getComponent<StaticShapes>();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->pieceCount(), layout().pieces.size());
    const std::size_t boxes = root.getComponentsInChildren<BoxCollider>().size();
    const std::size_t slabs = root.getComponentsInChildren<MeshCollider>().size();
    // A movable brings one box collider of its own besides the fixed boxes, hence the sum.
    EXPECT_EQ(boxes, layout().boxes.size() + layout().movables.size());
    EXPECT_EQ(slabs, layout().slabs.size());
    // Colliders come a few objects a block, not one each.
    EXPECT_LT(world().engine().findByPath("City/Colliders")->children().size(), boxes / 10);
    // A movable's name in the layout is its path under the city's object: "Garage/Door" becomes
    // "City/Garage/Door". It has its own shape and collider so that it can move apart from the
    // batch.
    GameObject* door = world().engine().findByPath("City/Garage/Door");
    ASSERT_NE(door, nullptr);
    EXPECT_NE(door->getComponent<RenderShape>(), nullptr);
    EXPECT_NE(door->getComponent<BoxCollider>(), nullptr);
    EXPECT_NE(world().engine().findByPath("City/Yards/yard.fight/Gate"), nullptr);

    const NavSystem& nav = world().engine().subsystem<NavSystem>();
    EXPECT_EQ(nav.lastBake().status, NavBuildStatus::Ok);
    // The area names registered with the navigation must give the same numbers as the enum,
    // because masks and sampled areas are compared through casts of CityArea.
    EXPECT_EQ(Navigation::getAreaFromName("Pavement"), static_cast<int>(CityArea::Pavement));
    const auto plaza = Navigation::samplePosition(at("start.0"), 0.5f, kNavAllAreas);
    ASSERT_TRUE(plaza);
    EXPECT_EQ(plaza->area, static_cast<int>(CityArea::Plaza));
}

TEST_F(CityScene, ABodyWalksRoundABlockOnItsPavementButCannotWalkThroughABuilding) {
    // From the middle of one side of a block to the middle of the far side, on the pavement
    // only: the way leads round a corner of the block.
    const Vec3 south{0.0f, 0.15f, -225.0f + 5.7f + 2.0f}, north{0.0f, 0.15f, -135.0f - 5.7f - 2.0f};
    // The mask holds a single area, so a complete path proves that the pavement is joined up round
    // the corners without stepping on a road or a crossing.
    const NavPath path = Navigation::calculatePath(south, north, areaBit(CityArea::Pavement));
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    float length = 0.0f;
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        length += distance(path.corners[i - 1], path.corners[i]);
    EXPECT_GT(length, 120.0f) << "round the block (75 m through it)";
    Rigidbody& body = walker(south);
    // Corners are walked at 3 m/s, so length / 3 is the ideal time, and the 10 s cover what is
    // lost on the way. A path of 150 m gets 60 s. Time left over does no harm, as walk() stops
    // steering at the last point.
    const Vec3 end = walk(body, path.corners, length / 3.0f + 10.0f);
    EXPECT_LT(std::hypot(end.x - north.x, end.z - north.z), 1.0f);
    // Ending at the height it started from shows that the body neither dropped to the road nor
    // sank into the ground.
    EXPECT_NEAR(end.y, 0.15f, 0.1f);

    // Straight at a building from the pavement in front of it: the wall holds.
    const CityBuilding& b = layout().buildings[40];
    // Unit vector from the front of the building towards its centre; a yaw of 0 gives (0, 1),
    // which is +z. Vec2 holds x and z here, so its y is the world's z.
    const Vec2 into = Vec2(std::sin(b.yaw * kDeg2Rad), std::cos(b.yaw * kDeg2Rad));
    // size.y is the depth of the footprint, so half of it back from the centre lands on the middle
    // of the front wall.
    const Vec2 front = Vec2(b.centre.x, b.centre.z) - into * (0.5f * b.size.y);
    Rigidbody& pusher = walker({front.x - into.x * 1.5f, 0.15f, front.y - into.y * 1.5f});
    // Four seconds at 3 m/s would cover 12 m, while the wall is 1.5 m away, so the body has ample
    // time to press against it.
    const Vec3 stopped = walk(pusher, {b.centre}, 4.0f);
    // The dot product is how far the body's middle has passed the plane of the front: negative
    // while outside, positive once within. The second check is needed because a body that never
    // moved would also pass this one.
    EXPECT_LT(glm::dot(Vec2(stopped.x, stopped.z) - front, into), 0.05f) << "went into the building";
    EXPECT_LT(glm::length(Vec2(stopped.x, stopped.z) - front), 1.0f) << "did not reach the wall";
}

TEST_F(CityScene, SpawnPointsStandClearOfEveryCollider) {
    PhysicsSystem& physics = world().engine().subsystem<PhysicsSystem>();
    ASSERT_GT(layout().pedestrianSpawns.size(), 300u);
    for (const SpawnPoint& s : layout().pedestrianSpawns) {
        // The sphere spans 0.65 to 1.35 m above the point, so the ground under it is not a hit.
        // For cars below, the radius of 0.9 spans 0.1 to 1.9 m.
        const auto hits = physics.overlapSphere(s.position + Vec3(0.0f, 1.0f, 0.0f), 0.35f, kAllLayers,
                                                TriggerHandling::Ignore);
        // The message is evaluated only when the expectation fails, which is when hits has a first
        // element to name.
        EXPECT_TRUE(hits.empty()) << s.position.x << ", " << s.position.z << ": " << hits.front()->gameObject().path();
    }
    for (const SpawnPoint& s : layout().carSpawns) {
        const auto hits = physics.overlapSphere(s.position + Vec3(0.0f, 1.0f, 0.0f), 0.9f, kAllLayers,
                                                TriggerHandling::Ignore);
        EXPECT_TRUE(hits.empty()) << s.position.x << ", " << s.position.z;
    }
}

TEST_F(CityScene, LandmarkPlacePutsObjectsOnLandmarksAndNamesTheOneTheCityLacks) {
    // Objects are set up held (as a scene load makes them) and placed when they wake.
    GameObject& supplier = world().engine().createHeldObject("Supplier");
    supplier.addComponent<LandmarkPlace>().landmark = "dealer.supplier";
    GameObject& holder = world().engine().createHeldObject("Holder");
    GameObject& customer = world().create("Customer");
    auto& place = holder.addComponent<LandmarkPlace>();
    place.landmark = "dealer.customer2";
    // With a target set, the landmark moves that transform and leaves the holder where it is,
    // which is why the holder is still expected at the origin.
    place.target = &customer.transform();
    place.offset = {0.0f, 0.0f, 1.0f};
    world().engine().release(supplier);
    world().engine().release(holder);
    EXPECT_EQ(supplier.transform().position(), Vec3(0.0f, 0.02f, 20.0f));
    // Taken as an angle difference, so that 180 and -180 count as the same heading.
    EXPECT_NEAR(std::abs(deltaAngle(supplier.transform().eulerAngles().y, 180.0f)), 0.0f, 0.01f);
    const Landmark* door = layout().landmark("dealer.customer2");
    // The offset is in the landmark's own frame: it is turned by the facing before it is added, so
    // z = 1 means one metre ahead of the landmark.
    const Vec3 ahead = angleAxis(door->facing, vec3::up) * Vec3(0.0f, 0.0f, 1.0f);
    EXPECT_LT(distance(customer.transform().position(), door->position + ahead), 1e-3f);
    EXPECT_EQ(holder.transform().position(), Vec3(0.0f));

    LogCapture log;
    GameObject& lost = world().engine().createHeldObject("Lost");
    // A position other than the origin, so that being left alone can be told from being reset to
    // zero.
    lost.transform().setPosition({1, 2, 3});
    lost.addComponent<LandmarkPlace>().landmark = "nowhere";
    world().engine().release(lost);
    EXPECT_TRUE(log.contains(LogLevel::Error, "LandmarkPlace on 'Lost': the city has no landmark \"nowhere\""));
    EXPECT_EQ(lost.transform().position(), Vec3(1, 2, 3));
}

TEST(CityBuilderTest, ACityThatCannotBeReadIsLeftOutWithOneErrorLine) {
    TestWorld world;
    LogCapture log;
    GameObject& city = world.create("City");
    // The component is made apart from the object so that its description is already set when it
    // joins the live object.
    auto builder = std::make_unique<CityBuilder>();
    builder->description = "Atlantis";
    CityBuilder& b = static_cast<CityBuilder&>(city.addComponent(std::move(builder)));
    world.step();
    EXPECT_EQ(b.layout(), nullptr);
    EXPECT_EQ(log.count("city \"Atlantis\" refused"), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Atlantis.city.json: cannot be read"));
    // A refused city must leave nothing half built: no batch on the object and no children under
    // it.
    EXPECT_EQ(city.getComponent<StaticShapes>(), nullptr);
    EXPECT_TRUE(city.children().empty());
}

} // namespace
} // namespace engine
