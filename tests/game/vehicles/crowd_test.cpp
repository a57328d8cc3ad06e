// The crowd fixture (content/scenes/CrowdFixture): pedestrians standing on a square up the road
// from a hatchback that takes the driving keys. The strike rule at its threshold, what a strike
// does to a pedestrian, the wander on the navigation mesh, and a car driven into the player.
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/loaders/loaders.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_manager.h"
#include "engine/traffic/ai_cleanup.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/car_controller.h"
#include "game/combat/character_ragdoll.h"
#include "game/framework/game_manager.h"
#include "game/player/character_controller.h"
#include "game/vehicles/ai_character_control.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;
using game::AICharacterControl;

namespace {

// Each case gets a world of its own, so a struck pedestrian or a moved car never carries over to
// the next case.
class Crowd : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineAssetLoaders();
        world = std::make_unique<engine::testing::TestWorld>(1.0f / 50.0f);
        // Opened before the load, so that errors logged by the load and by the first second of
        // play both fail the setup.
        LogCapture log;
        auto op = SceneManager::of(world->engine()).loadScene("CrowdFixture");
        ASSERT_FALSE(op->failed()) << op->error();
        world->stepSeconds(1.0f);
        for (const auto& line : log.lines())
            EXPECT_NE(line.level, LogLevel::Error) << line.message;
        ASSERT_NE(world->engine().findByPath("Player"), nullptr);
    }
    // A missing path fails the test but still gives back a newly created object, so that the
    // reference is valid and the message names the path.
    GameObject& at(const std::string& path) {
        GameObject* g = world->engine().findByPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g ? *g : world->engine().createObject("missing " + path);
    }
    GameObject& pedestrian(int i) { return at("Crowd/P" + std::to_string(i)); }
    CarController& car() { return *at("Car").getComponent<CarController>(); }
    // Full throttle, straight on, for some seconds of physics steps.
    void drive(float seconds) {
        // The count is cut to whole steps of 1/50 s: drive(9.0f) makes 450 steps and drive(0.02f)
        // exactly one, which the cases use to look at the world after every step.
        for (int i = 0; i < static_cast<int>(seconds * 50.0f); ++i) {
            car().setInputs(1.0f, 0.0f, false);
            world->stepFixed(1);
        }
    }

    std::unique_ptr<engine::testing::TestWorld> world;
};

} // namespace

// IsStrike() is asked directly with collisions made up by hand, so the speeds are exact and no
// physics step blurs the threshold.
TEST_F(Crowd, AStrikeIsAVehicleBodyComingStrictlyFasterThanTenMetresASecond) {
    GameObject& p = pedestrian(6);
    AICharacterControl& control = *p.getComponent<AICharacterControl>();
    GameObject& car = at("Car");
    GameObject& crate = world->engine().createObject("Crate");
    crate.addComponent<BoxCollider>();
    Rigidbody& crateBody = crate.addComponent<Rigidbody>();
    // The rows that are no strike each miss one condition: the speed, the tag or the body. The
    // crate and the bodiless car come at 20 m/s, so speed cannot be what rules them out.
    struct Case {
        const char* what;
        GameObject* other;
        // When false, the collision names the car's collider but carries no rigidbody.
        bool withBody;
        float speed;
        bool strike;
    } cases[] = {
        {"a car at exactly 10 m/s", &car, true, 10.0f, false},
        {"a car at 10.01 m/s", &car, true, 10.01f, true},
        {"a car coming sideways at 12 m/s", &car, true, 12.0f, true},
        {"anything not tagged Vehicle", &crate, true, 20.0f, false},
        {"a Vehicle shape without a body", &car, false, 20.0f, false},
    };
    for (const Case& c : cases) {
        Collision hit;
        hit.collider = c.other->getComponent<Collider>();
        hit.rigidbody = c.withBody ? (c.other == &car ? car.getComponent<Rigidbody>() : &crateBody) : nullptr;
        // The direction is chosen by the word "sideways" in the label, so rewording that label
        // changes the test. At 12 m/s it gives (12, 0, 0); the other rows come along z, as (0, 0,
        // -10) for the first.
        hit.relativeVelocity = std::string(c.what).find("sideways") != std::string::npos ? Vec3(c.speed, 0.0f, 0.0f)
                                                                                         : Vec3(0.0f, 0.0f, -c.speed);
        EXPECT_EQ(control.IsStrike(hit), c.strike) << c.what;
    }
}

TEST_F(Crowd, AStruckPedestrianGoesLimpCriesAndIsRemovedTenSecondsLaterCountedOnce) {
    GameObject& p = pedestrian(0);
    // Added by hand so that the traffic system counts this pedestrian; the live count must then be
    // 1.
    p.addComponent<AICleanup>(TrafficKind::Pedestrian);
    TrafficSystem& traffic = world->engine().subsystem<TrafficSystem>();
    ASSERT_EQ(traffic.livePedestrians(), 1);
    Ref<GameObject> ref = &p;
    // Fetched before the strike and read after it: these two components stay on the pedestrian,
    // while its controller and its agent are removed.
    auto* ragdoll = p.getComponent<game::CharacterRagdoll>();
    auto* motor = p.getComponent<Qv::CharacterController>();
    // Up to 400 single steps, or 8 s, ending as soon as the controller is gone, so that the checks
    // below see the state right after the strike.
    for (int i = 0; i < 50 * 8 && p.getComponent<AICharacterControl>(); ++i)
        drive(0.02f);
    ASSERT_EQ(p.getComponent<AICharacterControl>(), nullptr) << "struck: its controller is gone";
    EXPECT_GT(car().speed(), 10.0f);
    EXPECT_TRUE(p.getComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(p.getComponent<CapsuleCollider>()->isTrigger());
    EXPECT_FALSE(p.getComponent<Animator>()->enabled());
    EXPECT_EQ(p.getComponent<NavMeshAgent>(), nullptr);
    EXPECT_FALSE(motor->enabled());
    EXPECT_TRUE(ragdoll->IsLimp);
    // The bodies of the limbs, from the hips down the skeleton. They must move freely, while the
    // body on the pedestrian's root has just become kinematic.
    const auto bodies = at("Crowd/P0/Body/Hips").getComponentsInChildren<Rigidbody>();
    ASSERT_FALSE(bodies.empty());
    for (const Rigidbody* b : bodies)
        EXPECT_FALSE(b->isKinematic()) << b->gameObject().name;
    EXPECT_TRUE(p.getComponent<AudioSource>()->isPlaying()) << "a death sound";
    // The two waits bracket the removal: still there at 9.5 s, gone at 10.5 s.
    world->stepSeconds(9.5f);
    ASSERT_TRUE(ref.get());
    EXPECT_EQ(traffic.livePedestrians(), 1) << "it counts until it is removed";
    world->stepSeconds(1.0f);
    EXPECT_FALSE(ref.get()) << "removed 10 s after the strike";
    EXPECT_EQ(traffic.livePedestrians(), 0);
}

TEST_F(Crowd, ACarDrivenIntoTheCrowdStrikesThoseInItsWayAndSparesTheOthers) {
    drive(9.0f);
    for (int i = 0; i < 10; ++i) {
        // P0 to P5 stand in the car's path, P6 to P9 beside it.
        const bool inTheWay = i < 6;
        EXPECT_EQ(pedestrian(i).getComponent<game::CharacterRagdoll>()->IsLimp, inTheWay) << "P" << i;
    }
}

TEST_F(Crowd, PedestriansWanderTheMeshAtHalfTheirAgentsPaceAndAreNeverSentToTheOrigin) {
    // A second square far off: points of the box between the two find no mesh near them.
    GameObject& far = world->engine().createObject("FarSquare");
    // With the size below, this square covers x from 65 to 75 and z from 15 to 25, its top at
    // height 0.
    far.transform().setPosition({70.0f, 0.0f, 20.0f});
    auto& source = far.addComponent<NavMeshSource>();
    source.area = 5;
    source.center = {0.0f, -0.05f, 0.0f};
    source.size = {10.0f, 0.1f, 10.0f};
    world->step();
    GameObject& p = pedestrian(7);
    AICharacterControl& control = *p.getComponent<AICharacterControl>();
    int onMesh = 0, stayed = 0, origin = 0;
    for (int i = 0; i < 400; ++i) {
        const Vec3 t = control.GetRandomTargetPoint();
        // The square of the fixture reaches 7 m to each side in x and 6 m around z = 20; the extra
        // 0.01 allows for rounding.
        const bool square = std::abs(t.x) <= 7.01f && std::abs(t.z - 20.0f) <= 6.01f;
        const bool farSquare = std::abs(t.x - 70.0f) <= 5.01f && std::abs(t.z - 20.0f) <= 5.01f;
        // Each point falls into one class at most. One that is off both squares and is neither the
        // origin nor the pedestrian's own place is counted nowhere, and the sum of 400 below then
        // fails.
        if (glm::length(t) < 1e-3f)
            ++origin;
        else if (glm::distance(t, p.transform().position()) < 1e-4f)
            ++stayed;
        else if (square || farSquare)
            ++onMesh;
    }
    EXPECT_EQ(origin, 0);
    EXPECT_GT(onMesh, 40);
    EXPECT_GT(stayed, 40) << "the box between the squares finds no mesh point";
    EXPECT_EQ(onMesh + stayed, 400);
    EXPECT_NEAR(control.boundsSize, glm::distance(control.minBoundsPoint, control.maxBoundsPoint), 1e-3f);
    // The first square alone, 14 by 12 m, has a diagonal of about 18 m, so more than 70 shows that
    // the box takes in the far square too.
    EXPECT_GT(control.boundsSize, 70.0f);

    // Walking: the agent plans, the motor is moved at half its desired velocity.
    NavMeshAgent& agent = *p.getComponent<NavMeshAgent>();
    auto& motor = *p.getComponent<Qv::CharacterController>();
    agent.setEnabled(true);
    const Vec3 start = p.transform().position();
    int checked = 0, halfPace = 0;
    for (int i = 0; i < 150; ++i) {
        world->step();
        // With no path yet, or already at the goal, the agent's wanted velocity says nothing about
        // the walking pace.
        if (agent.pathPending() || agent.remainingDistance() <= agent.stoppingDistance)
            continue;
        // The motor's move of this frame against the pace the agent wants after it: they differ
        // only where the agent starts, stops or turns.
        if (std::abs(glm::length(motor.m_Move) - 0.5f * glm::length(agent.desiredVelocity())) < 0.05f)
            ++halfPace;
        ++checked;
    }
    EXPECT_GT(checked, 50);
    EXPECT_GT(halfPace, checked * 8 / 10);
    EXPECT_GT(glm::distance(start, p.transform().position()), 1.0f) << "it walks";
    const Vec3 now = p.transform().position();
    EXPECT_TRUE((std::abs(now.x) <= 7.5f && std::abs(now.z - 20.0f) <= 6.5f)) << "and keeps to the square";
}

TEST_F(Crowd, ACarStrikingThePlayerOnFootPushesHimAndNeverPassesThroughHim) {
    // Two places on the car's line. It comes along +z, so the second gives it 25 m more to gather
    // speed before the hit.
    for (const float standsAt : {-30.0f, -5.0f}) {
        // The first round uses the world that the test framework has already set up. The second
        // replaces it, so the references to objects are fetched anew inside the loop.
        if (standsAt != -30.0f)
            SetUp(); // the fixture afresh
        GameObject& player = at("Player");
        GameObject& spot = world->engine().createObject("Spot");
        spot.transform().setPosition({0.0f, 0.0f, standsAt});
        game::GameManager::Instance()->SetPlayerPosition(&spot.transform());
        game::GameManager::Instance()->SetControlls(false);
        world->step();
        float hitSpeed = 0.0f, pushed = 0.0f;
        bool inside = false, behind = false;
        for (int i = 0; i < 50 * 6; ++i) {
            // Read before the step, because the hit itself may slow the car within it.
            const float v = car().speed();
            drive(0.02f);
            // The player as seen from the car: x is to the side and z is forward, whichever way
            // the car has turned.
            const Vec3 local = at("Car").transform().inverseTransformPoint(player.transform().position());
            // Both flags stay set once raised, so a single step with the player inside the car or
            // behind its middle fails the case.
            if (std::abs(local.x) < 0.86f + 0.1f && std::abs(local.z) < 1.95f && local.y < 1.2f)
                inside = true;
            if (std::abs(local.x) < 0.86f && local.z < 0.0f)
                behind = true;
            pushed = std::max(pushed, player.transform().position().z - standsAt);
            // The speed is kept only once, at the first step that has moved him more than 5 cm;
            // later pushes leave it alone.
            if (hitSpeed == 0.0f && player.transform().position().z - standsAt > 0.05f)
                hitSpeed = v;
        }
        EXPECT_GT(hitSpeed, 3.0f) << "the car came at him";
        EXPECT_GT(pushed, 2.0f) << "hit at " << hitSpeed << " m/s: he is pushed away";
        EXPECT_FALSE(inside) << "hit at " << hitSpeed << " m/s: the car never takes him in";
        EXPECT_FALSE(behind) << "hit at " << hitSpeed << " m/s: nor leaves him behind it";
    }
}
