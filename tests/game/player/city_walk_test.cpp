// walkTo in the real city: the player walks from the middle of one side of a block
// to the middle of the opposite side, around two of its corners, keeping off the walls and
// moving only by its motor. The block is whichever building stands nearest the player's start,
// found by its collider, so the test does not depend on where today's streets run.
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_runner.h"
#include "engine/traffic/traffic_spawner.h"
#include "game/framework/game_manager.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// The player's capsule radius; closer than this to a wall or a kerb is touching it.
constexpr float kBodyRadius = 0.3f;
constexpr float kTouchSlack = 0.05f;

struct Footprint {
    const BoxCollider* box = nullptr;
    Vec3 center{0.0f};
    Vec3 half{0.0f}; // along the box's own axes
    Quat rotation{1, 0, 0, 0};
    float top = 0.0f;

    // Distance on the ground plane from p to the box's outline (0 inside).
    float distance(Vec3 p) const {
        const Vec3 local = glm::conjugate(rotation) * (p - center);
        const float dx = std::max(0.0f, std::abs(local.x) - half.x);
        const float dz = std::max(0.0f, std::abs(local.z) - half.z);
        return std::sqrt(dx * dx + dz * dz);
    }
};

Footprint footprintOf(const BoxCollider& b) {
    const Transform& t = b.transform();
    Footprint f;
    f.box = &b;
    f.rotation = t.rotation();
    f.center = t.position() + t.rotation() * (b.center() * t.lossyScale());
    f.half = b.size() * t.lossyScale() * 0.5f;
    f.top = f.center.y + f.half.y;
    return f;
}

std::string point(Vec3 p) {
    return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
}

class CityWalk : public ::testing::Test {
protected:
    engine::testing::TestWorld world;
    std::vector<Footprint> solids; // everything standing out of the street: kerbs and buildings
    GameObject* player = nullptr;

    void SetUp() override {
        auto op = SceneManager::of(world.engine()).loadScene("Karvossa");
        ASSERT_FALSE(op->failed()) << op->error();
        world.stepSeconds(1.6f);
        // The first mission's countdown and completion would freeze the game halfway.
        if (GameObject* a = world->findByPath("Activities/Activity0"))
            a->setActive(false);
        game::GameManager* gm = game::GameManager::Instance();
        ASSERT_TRUE(gm && gm->playerTransform());
        // Nor may the traffic stand in the way: the walk is timed and measured against walls.
        if (TrafficSpawner* traffic = gm->AICreator.get()) {
            traffic->setSpawnVehicles(false);
            traffic->setSpawnPedestrians(false);
            traffic->removeAll();
        }
        player = &gm->playerTransform()->gameObject();
        for (Scene* s : world->loadedScenes())
            for (const auto& root : s->roots())
                root->visit(false, [&](const GameObject& g) {
                    for (const auto& c : g.components())
                        if (auto* b = dynamic_cast<const BoxCollider*>(c.get()); b && !b->isTrigger()) {
                            const Footprint f = footprintOf(*b);
                            if (f.top > 0.05f && f.center.y - f.half.y < 1.0f && g.layer != 8)
                                solids.push_back(f);
                        }
                    return true;
                });
    }

    // The building nearest to p: a box at least 3 m tall and 8 m across.
    const Footprint* nearestBuilding(Vec3 p) const {
        const Footprint* best = nullptr;
        for (const Footprint& f : solids)
            if (f.half.y * 2.0f >= 3.0f && f.half.x >= 4.0f && f.half.z >= 4.0f &&
                (!best || f.distance(p) < best->distance(p)))
                best = &f;
        return best;
    }

    // Runs a script, calling each() after every frame.
    bool run(const std::string& text, float seconds, const std::function<void()>& each) {
        ScriptRunner& runner = world->subsystem<ScriptRunner>();
        std::string error;
        if (!runner.loadText(text, ".", error)) {
            ADD_FAILURE() << error;
            return false;
        }
        for (int i = 0; i < static_cast<int>(seconds * 60) && !runner.complete() && !runner.failed(); ++i) {
            world.step();
            each();
        }
        return runner.complete() && !runner.failed();
    }

    std::string failure() { return world->subsystem<ScriptRunner>().failure(); }
};

} // namespace

TEST_F(CityWalk, WalkToGoesAroundTwoCornersOfABlockWithoutRubbingAWallOrJumpingAhead) {
    const Vec3 start = player->transform().position();
    const Footprint* block = nearestBuilding(start);
    ASSERT_NE(block, nullptr) << "no building in the city";
    // The middles of the block's side facing the player and of the side opposite it, a few
    // metres out, moved onto the walkable street.
    const Vec3 out = glm::conjugate(block->rotation) * (start - block->center);
    const Vec3 axis = std::abs(out.x) >= std::abs(out.z) ? Vec3(out.x > 0 ? 1.0f : -1.0f, 0, 0)
                                                         : Vec3(0, 0, out.z > 0 ? 1.0f : -1.0f);
    const float reach = glm::dot(block->half, glm::abs(axis)) + 5.5f;
    const NavMesh& mesh = world->subsystem<NavSystem>().mesh();
    const Vec3 foot(block->center.x, start.y, block->center.z);
    const auto near = mesh.samplePosition(foot + block->rotation * (axis * reach), 4.0f);
    const auto far = mesh.samplePosition(foot - block->rotation * (axis * reach), 4.0f);
    ASSERT_TRUE(near && far) << "the streets beside " << block->box->gameObject().path()
                             << " are not on the navigation mesh (the player starts at " << point(start)
                             << ")";
    const std::string nearText = point(near->position), farText = point(far->position);

    Vec3 last = player->transform().position();
    float longestStep = 0.0f, touching = 0.0f, longestTouch = 0.0f;
    std::vector<Vec3> trail;
    auto watch = [&] {
        const Vec3 p = player->transform().position();
        longestStep = std::max(longestStep, glm::length(p - last));
        last = p;
        trail.push_back(p);
        bool touches = false;
        for (const Footprint& f : solids)
            touches = touches || f.distance(p) < kBodyRadius + kTouchSlack;
        touching = touches ? touching + 1.0f / 60 : 0.0f;
        longestTouch = std::max(longestTouch, touching);
    };
    ASSERT_TRUE(run("[{\"walkTo\": " + nearText + ", \"within\": 1, \"timeout\": 60}]", 65.0f, watch))
        << failure();
    trail.clear();
    ASSERT_TRUE(
        run("[{\"walkTo\": " + farText + ", \"within\": 1, \"run\": true, \"timeout\": 60}]", 65.0f, watch))
        << failure();

    EXPECT_LE(glm::length(Vec2(last.x - far->position.x, last.z - far->position.z)), 1.0f);
    EXPECT_LT(longestTouch, 0.25f) << "a wall or kerb was touched for " << longestTouch << " s";
    EXPECT_LT(longestStep, 8.0f / 60) << "the player moved " << longestStep << " m in one frame";
    // Around two corners: the walk passes both sides of the block that lie across its way.
    const Vec3 side = block->rotation * Vec3(axis.z, 0, -axis.x);
    bool leftSide = false, rightSide = false;
    for (const Vec3& p : trail) {
        const float across = glm::dot(p - block->center, side);
        const float along = glm::dot(p - block->center, block->rotation * axis);
        const float halfAcross = glm::dot(block->half, glm::abs(Vec3(axis.z, 0, axis.x)));
        if (std::abs(along) < 1.0f) {
            leftSide = leftSide || across > halfAcross;
            rightSide = rightSide || across < -halfAcross;
        }
    }
    EXPECT_TRUE(leftSide != rightSide) << "the walk went along one of the block's other sides";
}
