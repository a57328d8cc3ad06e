// The navigation components in a running engine: sources baked into a mesh (and cached),
// agents moving their objects, the update flags, warps and the queries for game code.
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_system.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/reflect/registry.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::TestWorld;

// The floor-with-wall layout of the other navigation tests, as scene objects: a floor mesh
// and a wall box, the way round the wall leading past its end at x = 9.
void buildFloorWithWall(TestWorld& world) {
    auto& floor = world.create("Floor").addComponent<NavMeshSource>();
    floor.shape = NavSourceShape::Mesh;
    // A flat square of 30 x 30 at height 0. Both triangles are wound so that their normals point
    // up: for 0, 2, 1 the cross product of the two edges leaving vertex 0 has a positive y.
    floor.vertices = {{-15, 0, -15}, {15, 0, -15}, {15, 0, 15}, {-15, 0, 15}};
    floor.triangles = {0, 2, 1, 0, 3, 2};
    GameObject& wallObject = world.create("Wall");
    // With a width of 24 the wall spans x -15 to 9, so it meets the floor's edge on one side and
    // leaves a gap from 9 to 15 on the other. Its height of 2 stands on the floor, and its faces
    // lie at z -0.25 and 0.25.
    wallObject.transform().setPosition({-3, 1, 0});
    auto& wall = wallObject.addComponent<NavMeshSource>();
    wall.mode = NavSourceMode::Obstacle;
    wall.size = {24, 2, 0.5f};
}

class NavAgentTest : public ::testing::Test {
protected:
    // Just creates the sources. Nothing is baked yet, so a test normally steps once before it uses
    // an agent.
    void SetUp() override { buildFloorWithWall(world); }

    NavMeshAgent& makeAgent(const std::string& name, Vec3 at, GameObject* parent = nullptr) {
        GameObject& g = world.create(name, parent);
        // The object is put in place before the component is added, so that the agent starts out
        // from this position.
        g.transform().setPosition(at);
        return g.addComponent<NavMeshAgent>();
    }
    // The destination test of the game's characters.
    static bool reached(const NavMeshAgent& a) {
        // A pending path is ruled out first, since the distance means nothing until the path is
        // known. A short remaining distance is not enough either: the agent must have come to
        // rest, and a path that ends short of the goal does not count as arrival.
        return !a.pathPending() && a.remainingDistance() <= a.stoppingDistance &&
               (!a.hasPath() || a.velocity() == Vec3(0.0f)) &&
               a.pathStatus() == NavMeshPathStatus::PathComplete;
    }
    bool stepUntilReached(const NavMeshAgent& a, float seconds) {
        // Tests after each step, so it stops in the first frame of arrival. False means the time
        // ran out, with 60 steps counted to a second.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            world.step();
            if (reached(a))
                return true;
        }
        return false;
    }

    TestWorld world;
};

TEST_F(NavAgentTest, AnAgentWalksItsObjectRoundTheWallAndReportsItsArrival) {
    NavMeshAgent& agent = makeAgent("Walker", {0, 0, -5});
    world.step();
    EXPECT_TRUE(agent.isOnNavMesh());
    const Vec3 goal(0, 0, 5);
    ASSERT_TRUE(agent.setDestination(goal));
    // The path is worked out during the frame after the request, so its status and length are read
    // after this step.
    world.step();
    EXPECT_FALSE(agent.pathPending());
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);
    // From (0, -5) to the wall's end at (9, 0) is about 10.3, and the same again to the goal, so a
    // true way round is longer than 20.
    EXPECT_GT(agent.remainingDistance(), 2.0f * 10.0f); // round the wall's end, not 10 m straight
    EXPECT_FALSE(reached(agent));
    // The cheap comparison agrees with the path's length, also between the straight line to
    // the end and the way round the wall.
    for (const float d : {0.0f, 5.0f, 15.0f, agent.remainingDistance() - 0.01f, agent.remainingDistance(), 100.0f})
        EXPECT_EQ(agent.remainingDistanceExceeds(d), agent.remainingDistance() > d) << d;

    const Quat startRotation = agent.transform().rotation();
    bool crossedTheWall = false, arrived = false;
    // The limit of 30 s keeps a stuck agent from hanging the test; the assertion after the loop
    // then reports it.
    for (int frame = 0; frame < 30 * 60 && !arrived; ++frame) {
        const Vec3 before = agent.transform().position();
        world.step();
        const Vec3 after = agent.transform().position();
        // A change of the sign of z between two frames means the agent passed the line of the
        // wall. At an x below 9 that can just have happened through the wall itself.
        crossedTheWall = crossedTheWall || ((before.z < 0.0f) != (after.z < 0.0f) && after.x < 9.0f);
        arrived = reached(agent);
    }
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(crossedTheWall);
    // Arrival sets the remaining distance to exactly zero, and the comparison is strict, so a
    // limit of zero is not exceeded.
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_FALSE(agent.remainingDistanceExceeds(0.0f));
    EXPECT_LT(distance(agent.transform().position(), goal), 0.1f);
    EXPECT_LT(distance(agent.destination(), goal), 1e-4f);
    EXPECT_GT(angle(agent.transform().rotation(), startRotation), 10.0f);
}

TEST_F(NavAgentTest, WithUpdatePositionOffTheAgentPlansAndTheCharacterMovesItself) {
    NavMeshAgent& agent = makeAgent("RootMotion", {-10, 0, -10});
    // From here on the object's transform is moved by the test alone, while the agent keeps its
    // own simulated position, read through nextPosition.
    agent.updatePosition = false;
    agent.stoppingDistance = 0.5f;
    world.step();
    ASSERT_TRUE(agent.setDestination({-10, 0, -3}));
    world.stepSeconds(0.5f);
    // The agent plans and wants to move; the object stays where it is.
    EXPECT_EQ(agent.transform().position(), Vec3(-10, 0, -10));
    EXPECT_GT(glm::length(agent.desiredVelocity()), 0.5f);

    // The character walks at its own pace and tells the agent where it went.
    Transform& body = agent.transform();
    bool arrived = false;
    for (int i = 0; i < 10 * 60 && !arrived; ++i) {
        // One frame at 1.5 units per second is 0.025. normalizeSafe keeps the step usable when the
        // agent wants no movement and the desired velocity has no direction.
        Vec3 at = body.position() + normalizeSafe(agent.desiredVelocity()) * (1.5f / 60.0f);
        // The height comes from the agent, so the proposed position follows the mesh and the
        // character steers just in the plane.
        at.y = agent.nextPosition().y;
        agent.setNextPosition(at);
        // The body takes the position back from the agent and not its own proposal, so the two
        // cannot drift apart. Moves shorter than 1e-5 are skipped (the squared length is compared
        // with 1e-10) to leave the transform untouched at rest.
        if (const Vec3 d = agent.nextPosition() - body.position(); glm::dot(d, d) >= 1e-10f)
            body.setPosition(agent.nextPosition());
        world.step();
        arrived = reached(agent);
    }
    ASSERT_TRUE(arrived);
    // The stopping distance of 0.5 plus 0.1 of slack.
    EXPECT_LT(distance(body.position(), Vec3(-10, 0, -3)), 0.6f);
    EXPECT_LT(distance(agent.nextPosition(), body.position()), 0.1f);
}

TEST_F(NavAgentTest, WithUpdateRotationOffTheObjectIsNeverTurned) {
    NavMeshAgent& agent = makeAgent("NoTurn", {-10, 0, -10});
    agent.updateRotation = false;
    // Turned 90 degrees away from the direction of travel, so that any turning by the agent would
    // show in the exact comparison below.
    agent.transform().setRotation(euler(0, 90, 0));
    const Quat facing = agent.transform().rotation();
    world.step();
    // The goal is 7 units off, far enough that the agent is still under way when rotation is
    // switched back on after the first second.
    ASSERT_TRUE(agent.setDestination({-10, 0, -3}));
    world.stepSeconds(1.0f);
    EXPECT_GT(distance(agent.transform().position(), Vec3(-10, 0, -10)), 1.0f);
    EXPECT_EQ(agent.transform().rotation(), facing);

    // Switched back on, the agent turns the object towards its way (+z).
    agent.updateRotation = true;
    world.stepSeconds(1.0f);
    EXPECT_LT(angle(agent.transform().rotation(), lookRotation(vec3::forward)), 5.0f);
}

TEST_F(NavAgentTest, AnAgentOnAChildObjectFollowsItsParentAndIsWarpedWhenFarBehind) {
    GameObject& character = world.create("Character");
    character.transform().setPosition({-10, 0, -10});
    NavMeshAgent& agent = makeAgent("Agent", {-10, 0, -10}, &character);
    world.step();

    // A small move of the character carries the agent's object along; the agent follows it.
    character.transform().setPosition({-9.6f, 0, -10});
    // The parent has moved by 0.4, and the agent must pick up its object's new place within this
    // one frame.
    world.step();
    EXPECT_NEAR(agent.nextPosition().x, -9.6f, 0.05f);

    // Far behind: the game warps the agent to the character.
    ASSERT_TRUE(agent.warp({-4, 0, -6}));
    // No step lies between the warp and these checks: the object moves and the velocity is cleared
    // at once.
    EXPECT_NEAR(agent.transform().position().x, -4.0f, 0.05f);
    EXPECT_NEAR(agent.transform().position().z, -6.0f, 0.05f);
    EXPECT_EQ(agent.velocity(), Vec3(0.0f));
    // A target 40 units above the floor has no mesh near it. The warp returns false and must leave
    // the agent where it was.
    EXPECT_FALSE(agent.warp({-4, 40, -6}));
    EXPECT_NEAR(agent.transform().position().x, -4.0f, 0.05f);
}

TEST_F(NavAgentTest, AStoppedAgentHaltsAndResumesItsPath) {
    NavMeshAgent& agent = makeAgent("Stopper", {-10, 0, -12});
    world.step();
    ASSERT_TRUE(agent.setDestination({-10, 0, -2}));
    world.stepSeconds(0.5f);
    agent.setIsStopped(true);
    // A full second lets the agent brake before the reference position is taken; after that the
    // position must stay exactly the same.
    world.stepSeconds(1.0f);
    const Vec3 held = agent.transform().position();
    world.stepSeconds(0.5f);
    EXPECT_EQ(agent.transform().position(), held);
    // Stopping keeps the path, which is why the agent can go on below without a new destination.
    EXPECT_TRUE(agent.hasPath());
    agent.setIsStopped(false);
    EXPECT_TRUE(stepUntilReached(agent, 8.0f));
}

TEST_F(NavAgentTest, ADisabledAgentIsOffTheMeshAndAskingItForAPathWarnsOnce) {
    NavMeshAgent& agent = makeAgent("Sleeper", {-10, 0, -10});
    world.step();
    agent.setEnabled(false);
    // Capturing starts after the agent is disabled, so the count covers just the two refused
    // requests, and the second must add no line.
    LogCapture log;
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.setDestination({-10, 0, -5}));
    EXPECT_FALSE(agent.setDestination({-10, 0, -5}));
    EXPECT_EQ(log.count("NavMeshAgent on 'Sleeper'"), 1u);

    // Enabling puts the agent back on the mesh at once: the next checks run without a step in
    // between.
    agent.setEnabled(true);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_TRUE(agent.setDestination({-10, 0, -5}));
}

TEST_F(NavAgentTest, AnAgentAtRestLeavesItsObjectUntouched) {
    NavMeshAgent& agent = makeAgent("Idle", {-10, 0, -10});
    agent.transform().setRotation(euler(0, 30, 0));
    // The first two frames may still write to the transform while the agent is being placed, so
    // the count is taken after them.
    world.step(2);
    // Counts writes and not differences in value, so this also catches an agent that keeps writing
    // the same position each frame.
    const std::uint64_t changes = agent.transform().changeCount();
    world.step(30);
    EXPECT_EQ(agent.transform().changeCount(), changes);
}

TEST_F(NavAgentTest, ChangedSettingsReachTheAgentOnTheNextFrame) {
    NavMeshAgent& agent = makeAgent("Runner", {-10, 0, -12});
    agent.speed = 1.0f;
    world.step();
    // The way leads round the wall and is longer than 24. At most 4 of it are used up by the end
    // of the test, so the agent is measured at full speed and not while it slows down to arrive.
    ASSERT_TRUE(agent.setDestination({-10, 0, 12}));
    world.stepSeconds(2.0f);
    EXPECT_NEAR(glm::length(agent.velocity()), 1.0f, 0.05f);
    // A plain field write with no call to announce it; the agent has to notice the change by
    // itself when it is next updated.
    agent.speed = 2.0f;
    world.stepSeconds(1.0f);
    EXPECT_NEAR(glm::length(agent.velocity()), 2.0f, 0.05f);
}

TEST_F(NavAgentTest, TheGameSamplesTheMeshWithAnAreaMaskAndReadsItsTriangulation) {
    GameObject& padObject = world.create("Pad");
    // The pad is 0.1 high and centred at 0.05, so its top lies at 0.1. It covers x 7 to 13 and z
    // -13 to -7.
    padObject.transform().setPosition({10, 0.05f, -10});
    auto& pad = padObject.addComponent<NavMeshSource>();
    pad.area = 3;
    pad.size = {6, 0.1f, 6};

    // No frame has been stepped yet, so the query itself has to bring the mesh up to date. The
    // mask has one bit per area, here 8 for area 3.
    const auto onPad = Navigation::samplePosition({10, 0.5f, -10}, 1.0f, 1 << 3);
    ASSERT_TRUE(onPad.has_value());
    EXPECT_NEAR(onPad->position.y, 0.1f, 0.1f);
    EXPECT_EQ(onPad->mask, 1 << 3);
    // The mask 1 admits area 0, the floor's. The floor is 3 units from the middle of the pad,
    // beyond the search radius of 1, so nothing is found, while the same mask works out on the
    // open floor.
    EXPECT_FALSE(Navigation::samplePosition({10, 0.5f, -10}, 1.0f, 1).has_value());
    EXPECT_TRUE(Navigation::samplePosition({-10, 0.5f, -10}, 1.0f, 1).has_value());

    // The pedestrians' wander box: the bounds of the triangulation's vertices.
    const NavTriangulation t = Navigation::calculateTriangulation();
    ASSERT_FALSE(t.vertices.empty());
    // Starts with the bounds inside out, so that the first vertex sets both of them.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& v : t.vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // The floor ends at 15, but the mesh stops about 0.75 short of it, so positions picked inside
    // these bounds keep off the edge.
    EXPECT_NEAR(lo.x, -14.25f, 0.3f);
    EXPECT_NEAR(hi.x, 14.25f, 0.3f);
    EXPECT_NEAR(lo.z, -14.25f, 0.3f);
    EXPECT_NEAR(hi.z, 14.25f, 0.3f);
}

TEST_F(NavAgentTest, SourcesOfAnAddedSceneAreBakedIntoTheMeshOnTheNextFrame) {
    world.step();
    EXPECT_FALSE(Navigation::samplePosition({40, 0, 0}, 1.0f, kNavAllAreas).has_value());
    GameObject& annex = world.create("Annex");
    annex.transform().setPosition({40, -0.1f, 0});
    // The box is 0.2 high and centred at -0.1, so its top is level with the floor at 0. It covers
    // x 35 to 45, well apart from the floor that ends at 15.
    annex.addComponent<NavMeshSource>().size = {10, 0.2f, 10};
    world.step();
    EXPECT_TRUE(Navigation::samplePosition({40, 0, 0}, 1.0f, kNavAllAreas).has_value());
    // Removing a source must trigger a new bake just as adding one does, or the old ground would
    // remain walkable.
    world.engine().destroy(&annex);
    world.step();
    EXPECT_FALSE(Navigation::samplePosition({40, 0, 0}, 1.0f, kNavAllAreas).has_value());
}

TEST_F(NavAgentTest, ASourceHandedAWholeGeometryBakesItWhereItsObjectStandsWithItsAreas) {
    NavGeometry level;
    // The coordinates are local to the object. Moved by 40, the first square covers x 40 to 50
    // with area 3 and the second x 50 to 60 with area 4, and the obstacle's centre stands at x =
    // 45, z = 5.
    level.addQuad({0, 0, 0}, {10, 0, 10}, 3);
    level.addQuad({10, 0, 0}, {20, 0, 10}, 4);
    level.addBox({5, 1, 5}, {2, 2, 2}, kNavObstacle);
    GameObject& generated = world.create("Generated");
    generated.transform().setPosition({40, 0, 0});
    // The geometry is moved into the component, so level must not be used after this line.
    generated.addComponent<NavMeshSource>().setGeometry(std::move(level));
    NavSystem& nav = world->subsystem<NavSystem>();
    nav.setAreaName(3, "Pavement");
    nav.setAreaName(4, "Park");
    world.step();
    EXPECT_EQ(Navigation::getAreaFromName("Park"), 4);
    EXPECT_EQ(Navigation::getAreaFromName("Moon"), -1);
    // An unknown name adds no bit to the mask. The -1 that stands for it above must not be used as
    // a shift.
    EXPECT_EQ(Navigation::areaMask({"Pavement", "Moon"}), 1 << 3);
    const auto pavement = Navigation::samplePosition({42, 0, 2}, 0.5f, Navigation::areaMask({"Pavement"}));
    ASSERT_TRUE(pavement.has_value());
    EXPECT_EQ(pavement->area, 3);
    EXPECT_FALSE(Navigation::samplePosition({45, 0, 5}, 0.5f, kNavAllAreas).has_value()) << "inside the box";
    // The point is 5 units inside the park, and the search radius of 0.5 cannot reach the pavement
    // that ends at x = 50.
    EXPECT_FALSE(Navigation::samplePosition({55, 0, 5}, 0.5f, 1 << 3).has_value()) << "the park is not pavement";
    EXPECT_TRUE(Navigation::samplePosition({55, 0, 5}, 0.5f, 1 << 4).has_value());
}

TEST_F(NavAgentTest, BadSourceDataIsLoggedWithTheObjectAndLeftOut) {
    LogCapture log;
    auto& broken = world.create("Broken").addComponent<NavMeshSource>();
    broken.shape = NavSourceShape::Mesh;
    broken.vertices = {{20, 0, 20}, {25, 0, 20}, {25, 0, 25}};
    // Triangles are counted from zero. The second one uses index 7 although there are just three
    // vertices, so the warning must name triangle 1.
    broken.triangles = {0, 2, 1, 0, 2, 7};
    auto& badArea = world.create("BadArea").addComponent<NavMeshSource>();
    badArea.area = 99;
    world.step();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "NavMeshSource on 'Broken': triangle 1 refers to a vertex"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "NavMeshSource on 'BadArea': area 99"));
    // The faulty sources must not spoil the bake: the ordinary floor is still there.
    EXPECT_TRUE(Navigation::samplePosition({-10, 0, -10}, 1.0f, kNavAllAreas).has_value());
}

TEST_F(NavAgentTest, CopyingAnAgentCopiesItsSettingsButNotItsPlaceInTheCrowd) {
    NavMeshAgent& a = makeAgent("A", {-10, 0, -10});
    NavMeshAgent& b = makeAgent("B", {10, 0, -10});
    a.speed = 1.25f;
    a.stoppingDistance = 2.0f;
    world.step();
    // The assignment copies settings between two live components. Each must stay tied to its own
    // object and its own place in the simulation, so the destination given to b below may not move
    // a.
    b = a;
    EXPECT_EQ(b.speed, 1.25f);
    EXPECT_EQ(b.stoppingDistance, 2.0f);
    ASSERT_TRUE(b.setDestination({10, 0, -5}));
    world.stepSeconds(0.5f);
    EXPECT_NEAR(a.transform().position().x, -10.0f, 0.05f);
    EXPECT_GT(b.transform().position().z, -9.9f);
}

TEST(NavAgentRegistrationTest, TheComponentsAreRegisteredUnderTheNamesSceneFilesUse) {
    const reflect::ClassInfo* agent = reflect::Registry::instance().find("NavMeshAgent");
    ASSERT_NE(agent, nullptr);
    // Scene files and scripts reach these members by their text, so renaming one in the
    // registration breaks existing content without a compile error.
    for (const char* name :
         {"speed", "angularSpeed", "acceleration", "stoppingDistance", "updatePosition", "updateRotation",
          "destination", "isStopped", "remainingDistance", "pathPending", "hasPath", "pathStatus", "velocity",
          "desiredVelocity", "nextPosition", "isOnNavMesh"})
        EXPECT_NE(agent->findField(name), nullptr) << name;
    for (const char* op : {"SetDestination", "Warp", "ResetPath"})
        EXPECT_FALSE(agent->findOps(op).empty()) << op;
    EXPECT_NE(reflect::Registry::instance().find("NavMeshSource"), nullptr);
}

TEST(NavEmptyTest, WithoutWalkableGeometryAgentsAreOffTheMeshAfterOneWarning) {
    TestWorld world;
    LogCapture log;
    GameObject& block = world.create("Block");
    auto& source = block.addComponent<NavMeshSource>();
    // An obstacle is the sole source, so there is something to bake but nothing to walk on.
    source.mode = NavSourceMode::Obstacle;
    source.size = {4, 2, 4};
    GameObject& walker = world.create("Walker");
    auto& agent = walker.addComponent<NavMeshAgent>();
    // Several frames, because a bake that yields nothing must not be tried and reported anew in
    // each of them.
    world.step(3);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.setDestination({5, 0, 5}));
    EXPECT_FALSE(Navigation::samplePosition({0, 0, 0}, 50.0f, kNavAllAreas).has_value());
    EXPECT_TRUE(Navigation::calculateTriangulation().vertices.empty());
    // Counts warnings of every kind, so the refused setDestination above may not add one of its
    // own either.
    std::size_t warnings = 0;
    for (const LogLine& line : log.lines())
        warnings += line.level == LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "no walkable geometry"));
}

TEST(NavCacheTest, TheSecondLoadOfTheSameScenesTakesTheMeshFromTheCache) {
    // Declared outside both scopes, so the cache directory outlives the first world and is shared
    // with the second. The first world is gone before the second starts, so the file is all that
    // passes between them.
    testing::TempDir dir;
    NavBakeInfo first;
    {
        TestWorld world(dir.path(), 1.0f / 60.0f);
        buildFloorWithWall(world);
        world.step();
        first = world->subsystem<NavSystem>().lastBake();
        EXPECT_FALSE(first.fromCache);
        EXPECT_EQ(first.status, NavBuildStatus::Ok);
        // The floor and the wall: obstacles count as sources too.
        EXPECT_EQ(first.sources, 2);
        ASSERT_FALSE(first.cacheFile.empty());
        EXPECT_TRUE(fileExists(first.cacheFile));
    }
    {
        TestWorld world(dir.path(), 1.0f / 60.0f);
        LogCapture log;
        buildFloorWithWall(world);
        world.step();
        const NavBakeInfo second = world->subsystem<NavSystem>().lastBake();
        EXPECT_TRUE(second.fromCache);
        EXPECT_EQ(second.cacheFile, first.cacheFile);
        EXPECT_EQ(second.polygons, first.polygons);
        EXPECT_TRUE(log.contains("loaded from the cache file"));
        EXPECT_TRUE(Navigation::samplePosition({-10, 0, -10}, 0.5f, kNavAllAreas).has_value());
        // Finding a whole path past the wall shows that the links between polygons were restored,
        // not just their number.
        EXPECT_EQ(Navigation::calculatePath({0, 0, -5}, {0, 0, 5}).status, NavPathStatus::Complete);
    }
}

TEST(NavCacheTest, ADamagedCacheFileIsBakedAgainAndReplaced) {
    testing::TempDir dir;
    std::string file;
    {
        TestWorld world(dir.path(), 1.0f / 60.0f);
        buildFloorWithWall(world);
        world.step();
        file = world->subsystem<NavSystem>().lastBake().cacheFile;
    }
    const std::optional<std::vector<std::uint8_t>> good = readBinaryFile(file);
    ASSERT_TRUE(good.has_value());
    std::vector<std::uint8_t> damaged = *good;
    // Cut to half its length, the file still exists under the expected name but cannot be read in
    // full, so the load has to detect this and fall back to a bake.
    damaged.resize(damaged.size() / 2);
    ASSERT_TRUE(writeFileAtomic(file, damaged));
    {
        TestWorld world(dir.path(), 1.0f / 60.0f);
        LogCapture log;
        buildFloorWithWall(world);
        world.step();
        EXPECT_FALSE(world->subsystem<NavSystem>().lastBake().fromCache);
        EXPECT_TRUE(log.contains(LogLevel::Warning, "is damaged or unreadable; baking again"));
        EXPECT_TRUE(Navigation::samplePosition({-10, 0, -10}, 0.5f, kNavAllAreas).has_value());
    }
    // The replacement must match the first file byte for byte, which also requires that the same
    // sources bake to the same data each time.
    EXPECT_EQ(readBinaryFile(file), good);
}

TEST(NavSettingsTest, TheBakeTakesTheAgentSizeFromTheProjectSettings) {
    TestWorld world;
    LogCapture log;
    // One entry has the wrong type on purpose. Loading still succeeds, the two numbers are taken
    // over, and the step height keeps its built-in default with a warning.
    ASSERT_TRUE(world->settings().loadFromText(
        R"({"navigation": {"agentRadius": 1.0, "agentHeight": 1.8, "stepHeight": "high"}})",
        "test settings"));
    const NavBuildSettings& s = world->subsystem<NavSystem>().buildSettings();
    EXPECT_EQ(s.agentRadius, 1.0f);
    EXPECT_EQ(s.agentHeight, 1.8f);
    EXPECT_EQ(s.stepHeight, NavBuildSettings{}.stepHeight);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "navigation.stepHeight is not a number"));
}

TEST(NavCacheTest, OtherSettingsAreAnotherBake) {
    testing::TempDir dir;
    std::string first;
    {
        TestWorld world(dir.path(), 1.0f / 60.0f);
        buildFloorWithWall(world);
        world.step();
        first = world->subsystem<NavSystem>().lastBake().cacheFile;
    }
    TestWorld world(dir.path(), 1.0f / 60.0f);
    NavBuildSettings wide;
    wide.agentRadius = 1.0f;
    // Set before the first step, so that the first bake already uses the wider radius. The sources
    // are the same as before, so a different cache file can just come from the settings.
    world->subsystem<NavSystem>().setBuildSettings(wide);
    buildFloorWithWall(world);
    world.step();
    EXPECT_FALSE(world->subsystem<NavSystem>().lastBake().fromCache);
    EXPECT_NE(world->subsystem<NavSystem>().lastBake().cacheFile, first);
    // With a radius of 1 the mesh starts 1 unit from the wall's face at z = -0.25, at about -1.25.
    // A search of 0.3 around -0.6 reaches -0.9 and finds nothing.
    EXPECT_FALSE(Navigation::samplePosition({-10, 0, -0.6f}, 0.3f, kNavAllAreas).has_value());
}

} // namespace
} // namespace engine
