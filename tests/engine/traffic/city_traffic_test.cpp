// The spawner and the traffic on the generated city: counts within the limits, new ones out of
// the camera's view and between their distances, the switches, far ones removed, the districts'
// limits, and ten minutes of traffic without a car off the road, on its roof or stuck in another.
#include "tests/engine/traffic/traffic_fixture.h"

#include "engine/camera/camera.h"
#include "engine/city/city_builder.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/loaders/loaders.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/traffic/traffic_driver.h"
#include "engine/traffic/traffic_spawner.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/car_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace engine;
using traffic_test::flat;

namespace {

// One generated city serves all the tests of the suite: world_, city_ and walker_ are static and
// built once, and a test adds its own center, spawner and camera, which TearDown takes away again.
// Whatever else a test changes in the world, such as the count of recoveries, carries over into
// the next.
class CityTraffic : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        world_ = new engine::testing::TestWorld(1.0f / 50.0f);
        registerEngineAssetLoaders();
        city_ = &(*world_)->createObject("City").addComponent<CityBuilder>();
        // A person standing in for the game's pedestrians: a capsule on the walking areas.
        GameObject& templates = (*world_)->createObject("Templates");
        // With its parent inactive the walker is inactive in the scene as well, so it does not
        // stand about as a person itself; it is there for the spawner to use as a template.
        templates.setActive(false);
        GameObject& walker = (*world_)->createObject("Walker", &templates);
        walker.layer = 14;
        auto& capsule = walker.addComponent<CapsuleCollider>();
        capsule.setRadius(0.3f);
        capsule.setHeight(1.8f);
        // Half of the height set above, so that the object's origin lies at the walker's feet and
        // not at its middle.
        capsule.setCenter({0.0f, 0.9f, 0.0f});
        walker.addComponent<Rigidbody>().setIsKinematic(true);
        walker_ = &walker;
        // city() dereferences the builder's layout, so these steps come before a test can ask for
        // the plaza.
        world_->step(2);
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    void TearDown() override {
        // A test that stops at an early ASSERT may not have made a spawner, center or camera yet,
        // hence the null checks. The traffic is removed through the spawner while that still
        // exists.
        if (spawner_) {
            spawner_->removeAll();
            world_->engine().destroy(&spawner_->gameObject());
        }
        if (center_)
            world_->engine().destroy(center_);
        if (camera_)
            world_->engine().destroy(camera_);
        // The live counts belong to the shared world, so the removals get two steps to go through
        // before the next test starts counting.
        world_->step(2);
    }

    engine::testing::TestWorld& world() { return *world_; }
    const CityLayout& city() { return *city_->layout(); }
    TrafficSystem& traffic() { return world()->subsystem<TrafficSystem>(); }

    // A spawner around a point of the city (the plaza when none is given).
    TrafficSpawner& spawner(int vehicles, int pedestrians, Vec3 around) {
        // The center is an object of its own so that a test can move it while the spawner runs, as
        // the far removal test does.
        center_ = &world()->createObject("Center");
        center_->transform().setPosition(around);
        GameObject& o = world()->createObject("Traffic");
        auto& s = o.addComponent<TrafficSpawner>();
        s.center = &center_->transform();
        s.vehicleLimit = vehicles;
        s.pedestrianLimit = pedestrians;
        s.spawnsPerRound = 4;
        // Equal weights: the five vehicles are equally likely. A test that wants another mix adds
        // to the list before it steps the world.
        for (const char* name : {"hatchback", "saloon", "taxi", "van", "motorbike"})
            s.vehicles.push_back({TemplateRef{std::string("vehicles/") + name, {}}, 1.0f});
        s.pedestrians.push_back(TemplateRef{"", walker_});
        spawner_ = &s;
        return s;
    }
    // The main camera at a point, looking along a direction.
    Camera& camera(Vec3 at, Vec3 looking) {
        camera_ = &world()->createObject("MainCamera");
        // The camera is not handed to the spawner; the tag is what marks it as the main one.
        camera_->tag = "MainCamera";
        camera_->transform().setPositionAndRotation(at, lookRotation(looking));
        return camera_->addComponent<Camera>();
    }
    Vec3 plaza() { return city().landmark("plaza")->position; }

    static engine::testing::TestWorld* world_;
    static CityBuilder* city_;
    static GameObject* walker_;
    // GoogleTest makes a new fixture object for each test, so these three start out null, while
    // the static ones above keep their values.
    TrafficSpawner* spawner_ = nullptr;
    GameObject* center_ = nullptr;
    GameObject* camera_ = nullptr;
};

engine::testing::TestWorld* CityTraffic::world_ = nullptr;
CityBuilder* CityTraffic::city_ = nullptr;
GameObject* CityTraffic::walker_ = nullptr;

} // namespace

TEST_F(CityTraffic, KeepsItsCountsWithinItsLimitsAndSpawnsOutOfViewAroundItsCenter) {
    ASSERT_NE(city_->layout(), nullptr);
    // Made before the spawner, so that the view is already there when the first ones are spawned.
    // It stands 6 m back from the plaza and looks across it along +z, slightly downwards.
    Camera& cam = camera(plaza() + Vec3(0.0f, 2.0f, -6.0f), {0.0f, -0.1f, 1.0f});
    TrafficSpawner& s = spawner(12, 16, plaza());
    int spawnedCars = 0, spawnedPeople = 0, badSpot = 0, seen = 0;
    s.spawned.addListener([&](Ref<GameObject> g) {
        const bool car = g->getComponent<CarController>() != nullptr;
        (car ? spawnedCars : spawnedPeople)++;
        const Vec3 p = g->transform().position();
        const float d = flat(p, plaza());
        const Vec2 range = car ? s.vehicleDistance : s.pedestrianDistance;
        // Half a metre of tolerance at both ends of the range.
        if (d < range.x - 0.5f || d > range.y + 0.5f)
            ++badSpot;
        // The point tested is 1 m above the object's origin, on the body and not at its feet. A
        // point behind the camera can still land between 0 and 1 in x and y, so z must be positive
        // too. Buildings in between are not considered: a hidden spot inside the view counts as
        // seen.
        const Vec3 v = cam.worldToViewportPoint(p + Vec3(0.0f, 1.0f, 0.0f));
        if (v.z > 0.0f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f)
            ++seen;
    });
    // 2000 steps of 1/50 s are 40 s. The limits are checked after each step, so that even a brief
    // overshoot fails.
    for (int frame = 0; frame < 50 * 40; ++frame) {
        world().step();
        ASSERT_LE(s.liveVehicles(), 12) << "frame " << frame;
        ASSERT_LE(s.livePedestrians(), 16) << "frame " << frame;
    }
    // The peaks are compared and not the live counts, which may be below the limit at the last
    // step if someone has just been removed.
    EXPECT_EQ(s.peakVehicles(), 12);
    EXPECT_EQ(s.peakPedestrians(), 16);
    EXPECT_TRUE(s.withinLimits());
    // At least, not exactly: replacements for those removed on the way are counted as well.
    EXPECT_GE(spawnedCars, 12);
    EXPECT_GE(spawnedPeople, 16);
    EXPECT_EQ(badSpot, 0) << "between their distances from the center";
    EXPECT_EQ(seen, 0) << "never where the camera sees";
    EXPECT_GE(s.movingVehicles(), 6) << "the traffic moves";
}

TEST_F(CityTraffic, SwitchedOffPeopleStayOutWhileCarsKeepComing) {
    TrafficSpawner& s = spawner(10, 12, plaza());
    world().stepSeconds(10.0f);
    // Asserted, because front() and begin() + 1 below need a list that is not empty.
    ASSERT_EQ(s.livePedestrians(), 12);
    // Held as Ref and not as plain pointers, so that one who was removed can be told by a null
    // get().
    std::vector<Ref<GameObject>> people;
    for (AICleanup* ai : traffic().liveAIs())
        if (ai->kind == TrafficKind::Pedestrian)
            people.push_back(ai->aiRoot());
    s.setSpawnPedestrians(false);
    // Some cars go: far removal of those that drove away, and two taken off here.
    int removed = 0;
    for (AICleanup* ai : traffic().liveAIs())
        if (ai->kind == TrafficKind::Vehicle && removed < 2) {
            ai->removeAI();
            ++removed;
        }
    people.front()->getComponent<AICleanup>()->removeAI();
    world().step();
    // 12 less the one person removed above.
    EXPECT_EQ(s.livePedestrians(), 11);
    world().stepSeconds(15.0f);
    EXPECT_EQ(s.livePedestrians(), 11) << "no new people";
    // Starts at the second person, since the first was removed on purpose.
    EXPECT_TRUE(std::all_of(people.begin() + 1, people.end(), [](const Ref<GameObject>& p) { return p.get(); }))
        << "those out stay";
    EXPECT_EQ(s.liveVehicles(), 10) << "cars keep coming";
}

TEST_F(CityTraffic, LeavesOutATemplateThatCannotBeMadeAndSaysSoOnce) {
    // Set up before the spawner, so that the first failed attempt is captured too.
    LogCapture log;
    TrafficSpawner& s = spawner(6, 4, plaza());
    // 50 against five others of 1 makes 50 of 55, about 91% of the picks, so the bad template is
    // met early and would be met again and again if it stayed in the list.
    s.vehicles.push_back({TemplateRef{"vehicles/no_such_car", {}}, 50.0f}); // picked first, nearly always
    s.pedestrians.insert(s.pedestrians.begin(), TemplateRef{"traffic/no_such_person", {}});
    world().stepSeconds(10.0f);
    EXPECT_EQ(s.liveVehicles(), 6) << "the other cars fill the streets";
    EXPECT_EQ(s.livePedestrians(), 4);
    for (const char* name : {"template:vehicles/no_such_car", "template:traffic/no_such_person"}) {
        EXPECT_EQ(log.count(std::string("TrafficSpawner on 'Traffic': ") + name + " could not be made"), 1u) << name;
        EXPECT_LE(log.count(name), 2u) << name << ": the copy's own error and the spawner's, no more";
    }
}

TEST_F(CityTraffic, RemovesFarOnesAndKeepsTheDistrictsLimits) {
    TrafficSpawner& s = spawner(14, 10, plaza());
    const int here = city().districtAt({plaza().x, plaza().z});
    // A negative index means no district; it is ruled out before the cast to an unsigned index.
    ASSERT_GE(here, 0);
    const std::string district = city().districts[static_cast<std::size_t>(here)].name;
    // At most 3 vehicles and 2 people in this district, well below the spawner's own 14 and 10, so
    // that the district's limit is the one that bites.
    s.districtLimits.push_back({district, 3, 2});
    int over = 0;
    s.spawned.addListener([&](Ref<GameObject> g) {
        const Vec3 p = g->transform().position();
        // The limit is judged at the moment of a spawn inside the district. Cars that drive in
        // later may raise the count above 3 without failing the test.
        if (city().districtAt({p.x, p.z}) != here)
            return;
        const bool car = g->getComponent<CarController>() != nullptr;
        int n = 0;
        for (AICleanup* ai : traffic().liveAIs()) {
            const Vec3 q = ai->aiRoot()->transform().position();
            if ((ai->kind == TrafficKind::Vehicle) == car && city().districtAt({q.x, q.z}) == here)
                ++n;
        }
        if (n > (car ? 3 : 2))
            ++over;
    });
    world().stepSeconds(20.0f);
    EXPECT_EQ(over, 0) << "no spawn takes " << district << " over its limit";
    // Without anyone out, the zeros below would prove nothing.
    ASSERT_GT(s.liveVehicles() + s.livePedestrians(), 0);
    // The center moves far away: everyone left behind goes.
    center_->transform().setPosition(plaza() + Vec3(2000.0f, 0.0f, 0.0f));
    world().stepSeconds(1.5f);
    EXPECT_EQ(s.liveVehicles(), 0);
    EXPECT_EQ(s.livePedestrians(), 0);
}

TEST_F(CityTraffic, RunsTenMinutesWithoutACarOffTheRoadOnItsRoofOrStuckInAnother) {
    TrafficSpawner& s = spawner(18, 24, plaza());
    s.vehicleDistance = {30.0f, 160.0f};
    // The counter runs on through the tests that share the world, so just the difference counts.
    const int recoveriesBefore = traffic().recoveries();
    // Seconds on end that a car has been flipped, and that a pair has been too close. The pointers
    // serve as keys and are not followed.
    std::map<const void*, float> flipped;
    std::map<std::pair<const void*, const void*>, float> touching;
    int offRoad = 0, longFlipped = 0, stuckPairs = 0, samples = 0, moving = 0;
    float widest = 0.0f;
    const LaneGraph& lanes = city().lanes;
    // A look every half second makes 1200 looks in the 600 s.
    constexpr float kEvery = 0.5f;
    for (int i = 0; i < static_cast<int>(600.0f / kEvery); ++i) {
        world().stepSeconds(kEvery);
        std::vector<TrafficDriver*> cars;
        for (const auto& d : traffic().drivers())
            if (d && d->isDriving())
                cars.push_back(d.get());
        for (TrafficDriver* d : cars) {
            ++samples;
            const Vec3 p = d->transform().position();
            const auto street = lanes.nearest(p, 6.0f, LaneKind::Street);
            const auto turn = lanes.nearest(p, 6.0f, LaneKind::Turn);
            // Stays huge when neither a street nor a turn lies within 6 m, so that such a car
            // counts as off the road.
            float off = 1e9f;
            if (street)
                off = flat(street->position, p);
            if (turn)
                off = std::min(off, flat(turn->position, p));
            widest = std::max(widest, off);
            if (std::abs(d->speed()) > 1.0f)
                ++moving;
            // The limit is 2.75 m from the nearest centre line: 2.5 m passes, 3 m is counted.
            if (off > 1.75f + 1.0f)
                ++offRoad;
            float& f = flipped[d];
            // One upright look sets the time back to zero. It takes 11 flipped looks in a row to
            // pass 5 s, since ten make exactly 5.0.
            f = d->gameObject().getComponent<CarController>()->isFlipped() ? f + kEvery : 0.0f;
            if (f > 5.0f)
                ++longFlipped;
        }
        for (std::size_t a = 0; a < cars.size(); ++a)
            for (std::size_t b = a + 1; b < cars.size(); ++b) {
                float& t = touching[{cars[a], cars[b]}];
                // Centres closer than 2 m mean cars inside one another. Four looks in a row make
                // 2.0 s and still pass; the fifth counts.
                t = flat(cars[a]->transform().position(), cars[b]->transform().position()) < 2.0f ? t + kEvery : 0.0f;
                if (t > 2.0f)
                    ++stuckPairs;
            }
    }
    EXPECT_EQ(offRoad, 0) << "of " << samples << " looks; the widest off a lane's centre: " << widest << " m";
    EXPECT_EQ(longFlipped, 0);
    // Also fails when no car was ever driving, because 0 is not greater than 0.
    EXPECT_GT(moving, samples / 2) << "most of the traffic moves at any time";
    EXPECT_EQ(stuckPairs, 0);
    EXPECT_LE(traffic().recoveries() - recoveriesBefore, 3) << "cars put right for being stuck";
}
