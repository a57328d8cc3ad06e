#include "tests/engine/anim/anim_fixtures.h"

#include "engine/anim/animation_system.h"
#include "engine/anim/humanoid.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ik/look_at_ik.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace engine;
using namespace anim_test;

namespace {

// A head that nods all the time, a step at the start of each second, and walking speed.
const std::string kNodding = oneClipGraph(1.0f, 1.0f, R"(, "bones": {"Head": {"rotation":
    [[0, 0, 0, 0], [0.5, 40, 0, 0], [1, 0, 0, 0]]}}, "events": [{"time": 0, "function": "Footstep", "int": 0}])");

// A camera at the origin looking along +Z.
Mat4 viewAlongZ() {
    const Mat4 view = glm::lookAt(Vec3(0.0f, 1.6f, 0.0f), Vec3(0.0f, 1.6f, 1.0f), Vec3(0.0f, 1.0f, 0.0f));
    return glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 1000.0f) * view;
}

struct Culled {
    World world{1.0f / 60.0f};
    Character c;
    EventReceiver* steps = nullptr;
    Culled(Vec3 at) {
        c = makeCharacter(world, graph(kNodding));
        c.root->transform().setPosition(at);
        steps = &c.root->addComponent<EventReceiver>();
        world->subsystem<AnimationSystem>().setView(viewAlongZ(), Vec3(0.0f, 1.6f, 0.0f));
    }
    Quat head() { return c.animator->boneTransform(HumanBodyBone::Head)->localRotation(); }
};

} // namespace

TEST(AnimatorCulling, AnUnseenFarCharacterKeepsItsStateRootMotionAndEventsButNotItsPose) {
    Culled run(Vec3(0.0f, 0.0f, -40.0f)); // behind the camera, 40 m away
    const Quat rest = run.head();
    run.world.stepSeconds(1.25f);
    EXPECT_TRUE(run.c.animator->poseCulled());
    EXPECT_EQ(run.world->subsystem<AnimationSystem>().culledLastFrame(), 1u);
    EXPECT_GT(run.c.root->transform().position().z, -38.9f) << "root motion still moves it";
    EXPECT_EQ(run.steps->count("Footstep 0"), 2) << "its clip events still fire";
    EXPECT_NEAR(run.c.animator->currentStateInfo(0).normalizedTime, 1.25f, 0.02f);
    EXPECT_EQ(run.head(), rest) << "its skeleton is left alone";

    // Seen again (the view turns round), it is posed at once, where its clip is now.
    const Mat4 behind = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 1000.0f) *
                        glm::lookAt(Vec3(0.0f, 1.6f, 0.0f), Vec3(0.0f, 1.6f, -1.0f), Vec3(0.0f, 1.0f, 0.0f));
    run.world->subsystem<AnimationSystem>().setView(behind, Vec3(0.0f, 1.6f, 0.0f));
    run.world.step();
    EXPECT_FALSE(run.c.animator->poseCulled());
    EXPECT_GT(angle(run.head(), rest), 10.0f);
}

TEST(AnimatorCulling, OnlyCharactersBothUnseenAndFarAreCulled) {
    struct Case {
        Vec3 at;
        bool cullWhenUnseen;
        bool culled;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 40.0f}, true, false},  // in view, far
        {{0.0f, 0.0f, -5.0f}, true, false},  // unseen but near: its shadow may be in view
        {{0.0f, 0.0f, -40.0f}, false, false}, // unseen and far, but always animated
        {{60.0f, 0.0f, 10.0f}, true, true},  // off to the side, far
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at.x + k.at.z);
        Culled run(k.at);
        run.c.animator->cullWhenUnseen = k.cullWhenUnseen;
        auto& look = run.c.root->addComponent<LookAtIK>();
        look.position = Vec3(5.0f, 1.6f, k.at.z);
        look.weight = 1.0f;
        const Quat rest = run.head();
        run.world.stepSeconds(0.25f);
        EXPECT_EQ(run.c.animator->poseCulled(), k.culled);
        EXPECT_EQ(run.head() == rest, k.culled) << "the pose and the look-at turn go together";
    }
}

TEST(AnimatorCulling, WithoutAViewNothingIsCulled) {
    World world(1.0f / 60.0f);
    auto c = makeCharacter(world, graph(kNodding));
    c.root->transform().setPosition(Vec3(0.0f, 0.0f, -400.0f));
    world.stepSeconds(0.25f);
    EXPECT_FALSE(c.animator->poseCulled());
    EXPECT_FALSE(world->subsystem<AnimationSystem>().hasView());
}
