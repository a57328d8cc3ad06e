// The walkTo script step on the player template: a yard with a navigation mesh, a wall to walk
// around and a camera turned away from the world's axes, so that only a camera-relative stick
// along the mesh's path gets there.
#include "tests/game/player/player_fixtures.h"

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/loaders/loaders.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/script_runner.h"
#include "game/player/controller_input_manager.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;

namespace {

// Each test gets its own yard: walkable ground of 40 by 40 m, a wall 12 m long across z = 6, and
// the player at the origin with the same 35 degree yaw as the camera. Scripts are loaded into the
// world's ScriptRunner, which works the stick through the input system while the fixture steps
// frames.
class WalkTo : public ::testing::Test {
protected:
    World world;
    GameObject* player = nullptr;
    game::ControllerInputManager* input = nullptr;

    WalkTo() {
        // Comes before instantiate(), which needs the loaders to read the player template.
        registerEngineAssetLoaders();
        walkable(makeGround(world), {40, 1, 40});
        // A wall across the way from the start to the far side, open at both ends.
        obstacle(makeBox(world, "Wall", {0, 1.5f, 6}, {12, 3, 0.4f}, 0), {12, 3, 0.4f});
        GameObject& cam = world.create("MainCamera");
        cam.tag = "MainCamera";
        cam.transform().setPositionAndRotation({0, 2, -4}, euler(15, 35, 0));
        cam.addComponent<Camera>();
        player = instantiate(TemplateRef{"player/player", {}}, Vec3(0.0f), euler(0, 35, 0));
        // A missing template leaves both pointers null. GoogleTest's ASSERT macros can't be used
        // in a constructor, so the tests check player themselves before they use it.
        if (player)
            input = player->getComponent<game::ControllerInputManager>();
        world.stepSeconds(0.5f);
    }

    static void walkable(GameObject& g, Vec3 size) {
        auto& s = g.addComponent<NavMeshSource>();
        s.size = size;
    }
    // The size is a field of the navigation source, apart from the collider's, so callers pass the
    // same size as to makeBox. If the two differed, paths would bend around something other than
    // the solid box.
    static void obstacle(GameObject& g, Vec3 size) {
        auto& s = g.addComponent<NavMeshSource>();
        s.mode = NavSourceMode::Obstacle;
        s.size = size;
    }

    ScriptRunner& runner() { return world->subsystem<ScriptRunner>(); }
    // A refused script fails the test here. Tests that expect a refusal call loadText themselves.
    bool load(const std::string& text) {
        std::string error;
        const bool ok = runner().loadText(text, ".", error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // Steps until the script is over; calls each() after every frame.
    bool run(const std::string& text, float seconds, const std::function<void()>& each = {}) {
        if (!load(text))
            return false;
        // The limit is a number of frames, 60 to the second: 3.0 allows 180 steps. Running out of
        // them returns false just as a failed script does, so a test that expects a failure also
        // looks at runner().failure().
        for (int i = 0; i < static_cast<int>(seconds * 60) && !runner().complete() && !runner().failed();
             ++i) {
            world.step();
            if (each)
                each();
        }
        return runner().complete() && !runner().failed();
    }
    // Needs a living player; it must not be called once a test has destroyed it.
    Vec3 at() const { return player->transform().position(); }
};

// Height is left out, so it makes no difference how high the player's origin or the target lies.
float flatDistance(Vec3 a, Vec3 b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

} // namespace

// The straight line from the origin to (1, 12) crosses the wall, so arriving proves that the path
// was followed around one of its ends. The lambda samples every frame, since the step length, the
// distance to the wall and the stick can't be told from the final position.
TEST_F(WalkTo, WalksAroundAWallWithAStickRelativeToTheCameraAndLetsGoOfItThere) {
    ASSERT_NE(player, nullptr);
    Vec3 last = at();
    float longestStep = 0.0f, nearestWall = 1e9f;
    bool steered = false;
    const bool ok = run(R"([{"walkTo": [1, 0, 12], "within": 0.6, "timeout": 30}])", 30.0f, [&] {
        longestStep = std::max(longestStep, glm::length(at() - last));
        last = at();
        // Outside the wall's footprint (x -6..6, z 5.8..6.2): how close the body's middle comes.
        const Vec3 p = at();
        // Distance from a point to a rectangle, zero inside it. At (6.3, 6.6) dx is 0.3 and dz is
        // 0.6 - 0.2 = 0.4, which gives 0.5 m from the wall's corner.
        const float dx = std::max(0.0f, std::abs(p.x) - 6.0f),
                    dz = std::max(0.0f, std::abs(p.z - 6.0f) - 0.2f);
        nearestWall = std::min(nearestWall, std::sqrt(dx * dx + dz * dz));
        // Latched, because the stick is back at zero by the time the walk is over.
        steered = steered || Input::getAxisRaw("Vertical") != 0.0f || Input::getAxisRaw("Horizontal") != 0.0f;
    });
    EXPECT_TRUE(ok) << runner().failure();
    EXPECT_LE(flatDistance(at(), {1, 0, 12}), 0.6f);
    EXPECT_TRUE(steered);
    EXPECT_GT(nearestWall, 0.3f) << "the capsule (radius 0.3) keeps off the wall";
    // 0.15 m in a sixtieth of a second would be 9 m/s, so a jump to the target or along the path
    // would show up here.
    EXPECT_LT(longestStep, 0.15f) << "the player moves by its motor only, a frame's walk at a time";
    EXPECT_EQ(Input::getAxisRaw("Vertical"), 0.0f) << "the stick is let go";
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), 0.0f);
    EXPECT_FALSE(input->m_Run);
}

TEST_F(WalkTo, RunsWhenAskedAndEndsAtOnceWhereThePlayerAlreadyStands) {
    ASSERT_NE(player, nullptr);
    // The first target is about 0.42 m from the start, well within its 1 m. The script is loaded
    // without run() because the test has to look at the runner after a single frame.
    ASSERT_TRUE(
        load(R"([{"walkTo": [0.3, 0, 0.3], "within": 1}, {"walkTo": "@Wall", "within": 2, "run": true}])"));
    world.step();
    EXPECT_FALSE(runner().complete()) << "the first walk ends at once, the second one goes on";
    const Vec3 start = at();
    for (int i = 0; i < 600 && !runner().complete() && !runner().failed(); ++i)
        world.step();
    EXPECT_TRUE(runner().complete()) << runner().failure();
    EXPECT_TRUE(input->m_Run) << "the run toggle was pressed";
    EXPECT_LE(flatDistance(at(), {0, 0, 6}), 2.0f) << "a target object counts by where it stands";
    // The wall's middle is 6 m from the start and the walk may stop 2 m short of it, so roughly 4
    // m are covered; 3 leaves a margin.
    EXPECT_GT(flatDistance(at(), start), 3.0f);
}

TEST_F(WalkTo, FailsAtTheTimeoutNamingTheDistanceLeftAndAtOnceWhereTheMeshHasNoWay) {
    ASSERT_NE(player, nullptr);
    // The target is about 21 m off, out of reach in 1 s. The 3 s given to run() are longer than
    // the timeout, so the step's own timeout ends the script and not the frame limit.
    EXPECT_FALSE(run(R"([{"walkTo": [15, 0, 15], "timeout": 1}])", 3.0f));
    const std::string& f = runner().failure();
    // The message is matched in two pieces because the distance between them depends on how far
    // the player got.
    EXPECT_NE(f.find("walkTo [15, 0, 15]: did not arrive within 1 s: "), std::string::npos) << f;
    EXPECT_NE(f.find(" m left along the path to [15, 0, 15], the player at ["), std::string::npos) << f;
    EXPECT_NEAR(runner().runTime(), 1.0, 1.0 / 60 + 1e-6);

    // A pen closed on every side.
    for (const auto& [name, c, s] : {std::tuple{"PenN", Vec3(-12, 1, -8), Vec3(6, 2, 0.4f)},
                                     std::tuple{"PenS", Vec3(-12, 1, -14), Vec3(6, 2, 0.4f)},
                                     std::tuple{"PenE", Vec3(-9, 1, -11), Vec3(0.4f, 2, 6)},
                                     std::tuple{"PenW", Vec3(-15, 1, -11), Vec3(0.4f, 2, 6)}})
        obstacle(makeBox(world, name, c, s, 0), s);
    struct Case {
        const char* script;
        const char* message;
    };
    // The first target is the middle of the closed pen, the second lies far off the 40 m ground.
    // The third is the wall's middle: the wall reaches 0.2 m to either side, so no walkable point
    // can be within 0.1 m.
    for (const Case& c :
         {Case{R"([{"walkTo": [-12, 0, -11]}])", "the navigation mesh has no way from the player at ["},
          Case{R"([{"walkTo": [100, 0, 100]}])", "[100, 0, 100] at [100, 0, 100] is not near the "
                                                 "navigation mesh"},
          Case{R"([{"walkTo": [0, 0, 6], "within": 0.1}])", "the walkable point nearest [0, 0, 6] is "},
          Case{R"([{"walkTo": "@Nowhere"}])", "walkTo @Nowhere: no object at @Nowhere"}}) {
        EXPECT_FALSE(run(c.script, 1.0f)) << c.script;
        EXPECT_NE(runner().failure().find(c.message), std::string::npos) << runner().failure();
        // 0.02 s has room for one frame of 1/60 s but not for two. The script before ran for a
        // second, so this also needs the run time to start again with each load.
        EXPECT_LT(runner().runTime(), 0.02) << "it fails at once: " << c.script;
    }
}

TEST_F(WalkTo, NeedsANavigationMeshAndAPlayerAndAWellFormedStep) {
    ASSERT_NE(player, nullptr);
    // With the ground's source off only the wall's obstacle is left, and an obstacle alone makes
    // no mesh.
    world->findByPath("Ground")->getComponent<NavMeshSource>()->setEnabled(false);
    EXPECT_FALSE(run(R"([{"walkTo": [1, 0, 12]}])", 1.0f));
    EXPECT_NE(runner().failure().find("there is no navigation mesh in the loaded scenes"), std::string::npos)
        << runner().failure();
    // The ground is still switched off here, yet the message is about the player: the step looks
    // for the player before the mesh. From here on player and input dangle.
    world->destroyImmediate(player);
    EXPECT_FALSE(run(R"([{"walkTo": [1, 0, 12]}])", 1.0f));
    EXPECT_NE(runner().failure().find("walkTo: there is no player"), std::string::npos) << runner().failure();

    struct Case {
        const char* script;
        const char* message;
    };
    // These are refused while the text is loaded, so it doesn't matter that neither player nor
    // mesh is left.
    for (const Case& c :
         {Case{R"([{"walkTo": 3}])", "\"walkTo\" is a target (\"@Path\", \"#Type\") or a point"},
          Case{R"([{"walkTo": [1, 2]}])", "or a point [x, y, z]"},
          Case{R"([{"walkTo": [1, 0, 2], "within": -1}])", "\"within\" is a distance in metres, 0 or more"},
          Case{R"([{"walkTo": [1, 0, 2], "run": "yes"}])", "\"run\" is true or false"},
          Case{R"([{"walkTo": [1, 0, 2], "timeout": "x"}])", "\"timeout\" is seconds of run time"},
          Case{R"([{"walkTo": [1, 0, 2], "speed": 3}])", "unknown key \"speed\""}}) {
        std::string error;
        EXPECT_FALSE(runner().loadText(c.script, ".", error)) << c.script;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
