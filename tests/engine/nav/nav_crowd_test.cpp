// NavCrowd: agents walking to destinations, stopping, warping, being pushed, off the mesh.
#include "engine/nav/nav_crowd.h"

#include "tests/engine/nav/nav_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// Drives a crowd over small baked meshes in fixed steps of a sixtieth of a second and checks what
// a game character would read back: path state, remaining distance, position, velocity and
// heading. The fixture bakes a floor with a wall; a test then adds an agent, gives it a
// destination and lets run() call update() until the agent should have settled. A new destination
// stays pending until the next update(), while a warp acts at once. Tests that need another
// surface rebuild the shared mesh under the crowd or set up a mesh and crowd of their own.
constexpr float kStep = 1.0f / 60.0f;

class NavCrowdTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test of the fixture runs on
    // a mesh that failed to bake.
    void SetUp() override { ASSERT_EQ(mesh.build(testing::floorWithWall(), {}).status, NavBuildStatus::Ok); }

    // Truncates to whole steps, so a part step is dropped: 5.0f gives about 300 updates.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep); ++i)
            crowd.update(kStep);
    }
    // The destination test of the game's characters.
    bool reached(NavAgentId id) const {
        // All four conditions have to hold. The velocity counts only while there is a path, so an
        // agent that never had a destination passes; the comparison with zero is exact, so a
        // braking agent fails until it truly stands. The status rules out an agent resting at the
        // end of a Partial path.
        return !crowd.pathPending(id) && crowd.remainingDistance(id) <= crowd.params(id).stoppingDistance &&
               (!crowd.hasPath(id) || crowd.velocity(id) == Vec3(0.0f)) &&
               crowd.pathStatus(id) == NavPathStatus::Complete;
    }

    // The mesh must stay declared before the crowd, which is constructed from it and has to be
    // destroyed first. The crowd exists before SetUp() bakes, so it must also pick up a mesh built
    // after its own construction.
    NavMesh mesh;
    NavCrowd crowd{mesh};
};

TEST_F(NavCrowdTest, AnAgentWithoutADestinationHasNoPathAndCountsAsArrived) {
    const NavAgentId id = crowd.addAgent({0, 0, -5}, {});
    ASSERT_NE(id, kNoNavAgent);
    EXPECT_TRUE(crowd.isOnNavMesh(id));
    EXPECT_FALSE(crowd.hasPath(id));
    EXPECT_FALSE(crowd.pathPending(id));
    EXPECT_EQ(crowd.remainingDistance(id), 0.0f);
    EXPECT_EQ(crowd.pathStatus(id), NavPathStatus::Complete);
    // Passes without a path: the remaining distance is 0 and the missing path short-circuits the
    // velocity test.
    EXPECT_TRUE(reached(id));
    EXPECT_LT(distance(crowd.destination(id), Vec3(0, 0, -5)), 0.1f);
}

TEST_F(NavCrowdTest, AnAgentWalksRoundTheWallToItsDestinationAndArrivesThere) {
    const Vec3 start(0, 0, -5), goal(0, 0, 5);
    const NavAgentId id = crowd.addAgent(start, {});
    ASSERT_TRUE(crowd.setDestination(id, goal));
    // setDestination() only files the request, so the path and its status are read after one step.
    EXPECT_TRUE(crowd.pathPending(id));
    crowd.update(kStep);
    EXPECT_FALSE(crowd.pathPending(id));
    EXPECT_TRUE(crowd.hasPath(id));
    EXPECT_EQ(crowd.pathStatus(id), NavPathStatus::Complete);

    // The remaining distance is the way round the wall, not the 10 m straight line.
    const NavPath planned = mesh.calculatePath(start, goal);
    float plannedLength = 0.0f;
    for (std::size_t i = 1; i < planned.corners.size(); ++i)
        plannedLength += distance(planned.corners[i - 1], planned.corners[i]);
    EXPECT_NEAR(crowd.remainingDistance(id), plannedLength, 0.5f);
    // Start, goal and at least one turn at the wall's end.
    EXPECT_GE(crowd.pathCorners(id).size(), 3u);

    float previous = crowd.remainingDistance(id);
    bool crossedTheWall = false, arrived = false;
    // 1800 frames, or 30 s, at most, so an agent that never arrives fails the assertion below
    // instead of looping for ever.
    for (int frame = 0; frame < 30 * 60 && !arrived; ++frame) {
        const Vec3 before = crowd.nextPosition(id);
        crowd.update(kStep);
        const Vec3 after = crowd.nextPosition(id);
        // A step that changes the sign of z has passed the wall's line; with x below 9, where the
        // wall ends, it went through the wall. A step from z = -0.02 to 0.03 at x = 9.6 is the way
        // round and does not count.
        crossedTheWall = crossedTheWall || ((before.z < 0.0f) != (after.z < 0.0f) && after.x < 9.0f);
        const float remaining = crowd.remainingDistance(id);
        EXPECT_LE(remaining, previous + 0.05f);
        previous = remaining;
        arrived = reached(id);
    }
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(crossedTheWall);
    EXPECT_EQ(crowd.remainingDistance(id), 0.0f);
    EXPECT_EQ(crowd.velocity(id), Vec3(0.0f));
    EXPECT_LT(distance(crowd.nextPosition(id), goal), 0.1f);
}

TEST_F(NavCrowdTest, AnAgentBrakesToAHaltWithinItsStoppingDistance) {
    NavAgentParams p;
    p.stoppingDistance = 2.0f;
    const NavAgentId id = crowd.addAgent({-10, 0, -8}, p);
    // A straight way of 6 m, so the agent should come to rest near z = -4 with between 1.5 and 2 m
    // left.
    ASSERT_TRUE(crowd.setDestination(id, {-10, 0, -2}));
    run(5.0f);
    EXPECT_TRUE(reached(id));
    EXPECT_EQ(crowd.velocity(id), Vec3(0.0f));
    EXPECT_LE(crowd.remainingDistance(id), 2.0f);
    EXPECT_GT(crowd.remainingDistance(id), 1.5f); // it braked, rather than overshooting
    // Stopping short does not use up the path, so reached() passes here by the zero velocity and
    // not by a missing path.
    EXPECT_TRUE(crowd.hasPath(id));
}

TEST_F(NavCrowdTest, AStoppedAgentKeepsItsPathAndGoesOnWhenResumed) {
    const NavAgentId id = crowd.addAgent({-10, 0, -8}, {});
    ASSERT_TRUE(crowd.setDestination(id, {-10, 0, -2}));
    run(0.5f);
    crowd.setStopped(id, true);
    EXPECT_TRUE(crowd.isStopped(id));
    // The second lets the agent brake to rest; only then can the held position be compared exactly
    // with the one half a second later.
    run(1.0f);
    EXPECT_EQ(crowd.velocity(id), Vec3(0.0f));
    const Vec3 held = crowd.nextPosition(id);
    run(0.5f);
    EXPECT_EQ(crowd.nextPosition(id), held);
    EXPECT_TRUE(crowd.hasPath(id));
    // Shows that the stop came under way; had the agent already arrived, resuming it below would
    // prove nothing.
    EXPECT_GT(crowd.remainingDistance(id), 1.0f);

    crowd.setStopped(id, false);
    run(5.0f);
    EXPECT_TRUE(reached(id));
    EXPECT_LT(distance(crowd.nextPosition(id), Vec3(-10, 0, -2)), 0.1f);
}

TEST_F(NavCrowdTest, ResettingThePathLeavesTheAgentWithoutADestination) {
    const NavAgentId id = crowd.addAgent({-10, 0, -8}, {});
    ASSERT_TRUE(crowd.setDestination(id, {-10, 0, -2}));
    run(0.5f);
    crowd.resetPath(id);
    EXPECT_FALSE(crowd.hasPath(id));
    // Without a path the distance reads 0 at once, though the agent may still be moving; the two
    // seconds below let it slow down.
    EXPECT_EQ(crowd.remainingDistance(id), 0.0f);
    run(2.0f);
    EXPECT_EQ(crowd.velocity(id), Vec3(0.0f));
}

TEST_F(NavCrowdTest, WarpMovesTheAgentAtOnceAndKeepsItsDestination) {
    const NavAgentId id = crowd.addAgent({-10, 0, -8}, {});
    ASSERT_TRUE(crowd.setDestination(id, {-10, 0, 8}));
    run(0.5f);
    // Lands beyond the wall and 0.3 m above the floor: the agent is put on the surface, and the
    // kept destination is now only 3 m away, from z = 5 to z = 8.
    ASSERT_TRUE(crowd.warp(id, {-10, 0.3f, 5}));
    EXPECT_LT(distance(crowd.nextPosition(id), Vec3(-10, 0, 5)), 0.15f);
    EXPECT_EQ(crowd.velocity(id), Vec3(0.0f));
    run(3.0f);
    EXPECT_TRUE(reached(id));
    EXPECT_LT(distance(crowd.nextPosition(id), Vec3(-10, 0, 8)), 0.1f);

    // Nowhere near the mesh: the warp fails and the agent stays.
    const Vec3 here = crowd.nextPosition(id);
    EXPECT_FALSE(crowd.warp(id, {-10, 50, 5}));
    EXPECT_EQ(crowd.nextPosition(id), here);
}

TEST_F(NavCrowdTest, SettingTheNextPositionSlidesTheAgentAlongTheMeshButNotThroughAWall) {
    const NavAgentId id = crowd.addAgent({-10, 0, -5}, {});
    crowd.setNextPosition(id, {-9, 0.5f, -4.5f});
    EXPECT_NEAR(crowd.nextPosition(id).x, -9.0f, 0.05f);
    EXPECT_NEAR(crowd.nextPosition(id).z, -4.5f, 0.05f);
    EXPECT_NEAR(crowd.nextPosition(id).y, 0.0f, 0.2f); // kept on the surface

    // The first move brings the agent close to the wall, the second asks for a point behind it.
    // The agent has to stay at the mesh edge, near z = -0.75.
    crowd.setNextPosition(id, {-9, 0, -0.9f});
    crowd.setNextPosition(id, {-9, 0, 2.0f});
    EXPECT_LT(crowd.nextPosition(id).z, -0.7f);
}

TEST_F(NavCrowdTest, TheHeadingTurnsTowardsTheWayAtTheAngularSpeed) {
    NavAgentParams p;
    p.angularSpeed = 90.0f;
    const NavAgentId id = crowd.addAgent({-10, 0, -13}, p);
    // Faces exactly away from the destination, so a full half turn has to be made.
    crowd.setRotation(id, lookRotation(vec3::back));
    ASSERT_TRUE(crowd.setDestination(id, {-10, 0, -2}));
    float previousAngle = angle(crowd.rotation(id), lookRotation(vec3::forward));
    EXPECT_NEAR(previousAngle, 180.0f, 0.1f);
    for (int i = 0; i < 30; ++i) {
        crowd.update(kStep);
        const float now = angle(crowd.rotation(id), lookRotation(vec3::forward));
        // At 90 degrees a second one step may turn 1.5 degrees at most; the 0.01 is rounding
        // slack. A snap to the new heading would fail on the first step.
        EXPECT_GE(now, previousAngle - 90.0f * kStep - 0.01f);
        previousAngle = now;
    }
    // With the 30 steps above this makes about 2.2 s, enough for 198 degrees at the full rate and
    // so for the whole 180.
    run(1.7f);
    EXPECT_LT(angle(crowd.rotation(id), lookRotation(vec3::forward)), 2.0f);
}

TEST_F(NavCrowdTest, ADestinationOffTheMeshLeadsToTheNearestPointWithAPartialPath) {
    const NavAgentId id = crowd.addAgent({-10, 0, -8}, {});
    // On top of the wall, which is an obstacle.
    ASSERT_TRUE(crowd.setDestination(id, {-10, 2, 0}));
    run(6.0f);
    EXPECT_EQ(crowd.pathStatus(id), NavPathStatus::Partial);
    EXPECT_EQ(crowd.velocity(id), Vec3(0.0f));
    EXPECT_NEAR(crowd.nextPosition(id).z, -0.75f, 0.3f);
    // The agent rests at the end of its path, yet the Partial status keeps reached() false, so a
    // caller can tell a dead end from an arrival.
    EXPECT_FALSE(reached(id));

    // Far outside the floor.
    ASSERT_TRUE(crowd.setDestination(id, {-10, 0, -60}));
    // The new destination replaces the first without a reset in between; the longer run covers the
    // way back from the wall to the floor's edge.
    run(15.0f);
    EXPECT_EQ(crowd.pathStatus(id), NavPathStatus::Partial);
    EXPECT_NEAR(crowd.nextPosition(id).z, -14.5f, 0.3f);
}

TEST_F(NavCrowdTest, ADestinationByAWallIsReachedDespiteTheMeshKeepingARadiusOffIt) {
    const NavAgentId id = crowd.addAgent({-10, 0, -8}, {});
    ASSERT_TRUE(crowd.setDestination(id, {-10, 0, -0.3f}));
    run(6.0f);
    // Unlike the target on top of the wall, this point must count as Complete; a Partial status
    // would keep reached() false however near the agent stood.
    EXPECT_EQ(crowd.pathStatus(id), NavPathStatus::Complete);
    EXPECT_TRUE(reached(id));
}

TEST(NavCrowdIslandTest, ADestinationOnAnotherIslandGivesAPartialPathToTheNearestReachablePoint) {
    NavMesh mesh;
    ASSERT_EQ(mesh.build(testing::floorCutInTwo(), {}).status, NavBuildStatus::Ok);
    NavCrowd crowd(mesh);
    const NavAgentId id = crowd.addAgent({3, 0, -6}, {});
    ASSERT_TRUE(crowd.setDestination(id, {3, 0, 6}));
    for (int i = 0; i < 8 * 60; ++i)
        crowd.update(kStep);
    EXPECT_EQ(crowd.pathStatus(id), NavPathStatus::Partial);
    EXPECT_NEAR(crowd.nextPosition(id).x, 3.0f, 0.3f);
    // The agent ends straight across from its target, at the edge of its own island.
    EXPECT_NEAR(crowd.nextPosition(id).z, -0.75f, 0.3f);
}

TEST(NavCrowdEmptyTest, OnAnEmptyMeshAgentsAreOffTheMeshAndPlanNothing) {
    NavMesh mesh;
    NavGeometry nothing;
    ASSERT_EQ(mesh.build(nothing, {}).status, NavBuildStatus::Empty);
    NavCrowd crowd(mesh);
    const NavAgentId id = crowd.addAgent({1, 0, 1}, {});
    // An agent off the mesh still gets a valid id and keeps exactly the position it was given;
    // setDestination() and warp() are what refuse.
    ASSERT_NE(id, kNoNavAgent);
    EXPECT_FALSE(crowd.isOnNavMesh(id));
    EXPECT_FALSE(crowd.setDestination(id, {5, 0, 5}));
    EXPECT_EQ(crowd.pathStatus(id), NavPathStatus::Invalid);
    EXPECT_FALSE(crowd.warp(id, {2, 0, 2}));
    crowd.update(kStep);
    EXPECT_EQ(crowd.velocity(id), Vec3(0.0f));
    EXPECT_EQ(crowd.nextPosition(id), Vec3(1, 0, 1));
}

TEST_F(NavCrowdTest, AnAgentAddedFarFromTheMeshIsOffItUntilWarpedOnto) {
    const NavAgentId id = crowd.addAgent({0, 40, 0}, {});
    EXPECT_FALSE(crowd.isOnNavMesh(id));
    EXPECT_FALSE(crowd.setDestination(id, {5, 0, 5}));
    // A warp needs mesh near its target, not near the agent, so it can bring back an agent
    // stranded 40 m up.
    ASSERT_TRUE(crowd.warp(id, {5, 0, -5}));
    EXPECT_TRUE(crowd.isOnNavMesh(id));
    EXPECT_TRUE(crowd.setDestination(id, {5, 0, -8}));
}

TEST_F(NavCrowdTest, AnAgentKeepsOffAreasOutsideItsMask) {
    NavGeometry g;
    g.addQuad({-10, 0, -10}, {10, 0, 10}, 0);
    g.addQuad({-10, 0.05f, -1}, {4, 0.05f, 1}, 2); // a strip of area 2 across most of the floor
    ASSERT_EQ(mesh.build(g, {}).status, NavBuildStatus::Ok);
    NavAgentParams p;
    // Bit 0 alone: area 0 is allowed, while area 2 would need 1 << 2 = 4. The only way across is
    // the gap between x = 4 and x = 10.
    p.areaMask = 1;
    const NavAgentId id = crowd.addAgent({0, 0, -5}, p);
    ASSERT_TRUE(crowd.setDestination(id, {0, 0, 5}));
    bool onStrip = false;
    for (int i = 0; i < 10 * 60; ++i) {
        crowd.update(kStep);
        const Vec3 at = crowd.nextPosition(id);
        // Tested 0.1 m inside the strip's real limits, so an agent that hugs its edge is not
        // counted as walking on it.
        onStrip = onStrip || (std::abs(at.z) < 0.9f && at.x < 3.9f);
    }
    EXPECT_FALSE(onStrip);
    EXPECT_TRUE(reached(id));
}

TEST_F(NavCrowdTest, AgentsSurviveARebuiltMeshWithTheirIdsAndDestinations) {
    const NavAgentId a = crowd.addAgent({-10, 0, -8}, {});
    const NavAgentId b = crowd.addAgent({10, 0, -8}, {});
    const NavAgentId c = crowd.addAgent({-5, 0, -8}, {});
    // Leaves a hole before b and c, so a rebuild that renumbered the agents or brought a back
    // would show.
    crowd.removeAgent(a);
    ASSERT_TRUE(crowd.setDestination(b, {10, 0, 8}));
    run(0.5f);
    const Vec3 beforeB = crowd.nextPosition(b);

    NavGeometry open;
    open.addQuad({-15, 0, -15}, {15, 0, 15}, 0);
    // Nothing on the crowd is called to announce the rebuild, and the checks right after it run
    // before any update().
    ASSERT_EQ(mesh.build(open, {}).status, NavBuildStatus::Ok);
    EXPECT_TRUE(crowd.contains(b));
    EXPECT_TRUE(crowd.contains(c));
    EXPECT_FALSE(crowd.contains(a));
    EXPECT_LT(distance(crowd.nextPosition(b), beforeB), 0.1f);
    run(8.0f);
    EXPECT_TRUE(reached(b));
    EXPECT_LT(distance(crowd.nextPosition(b), Vec3(10, 0, 8)), 0.1f);
}

TEST_F(NavCrowdTest, TheCrowdGrowsPastItsInitialCapacity) {
    NavCrowd small(mesh, 4);
    std::vector<NavAgentId> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(small.addAgent({-12.0f + static_cast<float>(i), 0, -10}, {}));
    // Checked once all 20 are in, so agents added before the crowd grew past 4 are covered too.
    for (NavAgentId id : ids) {
        ASSERT_NE(id, kNoNavAgent);
        EXPECT_TRUE(small.isOnNavMesh(id));
    }
    EXPECT_EQ(small.agentCount(), 20);
}

TEST_F(NavCrowdTest, UnknownIdsAndNonFiniteInputAreIgnored) {
    const NavAgentId id = crowd.addAgent({-10, 0, -8}, {});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(crowd.setDestination(id, {nan, 0, 0}));
    crowd.setNextPosition(id, {nan, 0, 0});
    EXPECT_FALSE(crowd.warp(id, {0, nan, 0}));
    EXPECT_TRUE(isFinite(crowd.nextPosition(id)));
    EXPECT_EQ(crowd.addAgent({nan, 0, 0}, {}), kNoNavAgent);
    NavAgentParams bad;
    bad.speed = -3.0f;
    bad.acceleration = nan;
    crowd.setParams(id, bad);
    // The negative speed is not stored; the default takes its place.
    EXPECT_EQ(crowd.params(id).speed, NavAgentParams{}.speed);
    EXPECT_FALSE(crowd.setDestination(99, {0, 0, 0}));
    EXPECT_FALSE(crowd.isOnNavMesh(-1));
    crowd.removeAgent(99);
    // There is no result to compare: a step that is not a number or runs backwards only has to
    // return.
    crowd.update(nan);
    crowd.update(-1.0f);
}

} // namespace
} // namespace engine
