/*
 * Checks four animator state callbacks in two ways. Some tests build the callback in C++ and call
 * its enter, update and exit hooks by hand with a made-up state info, so exact times can be tried.
 * The others name the callback in the graph's JSON and let the world tick a playing state, which
 * also covers loading its fields and the exit hook on a real change of state. Both ways share one
 * small graph and read the result back from the animator's bools or the body's velocity.
 */
#include "tests/game/player/player_fixtures.h"

#include "engine/anim/animator_controller.h"
#include "game/player/state_callbacks.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;
using namespace player_test;

namespace {

// One looping one-second state "A" carrying the callback given as JSON, and a state "B".
std::shared_ptr<AnimatorController> windowGraph(const std::string& behaviour) {
    // The text is spliced in as it is: "" leaves an empty behaviours array, anything else must be
    // a complete JSON object. B is the default state, so A's callback stays quiet until a test
    // plays A. Flag starts true so that clearing it can be seen.
    return graph(R"({
        "parameters": [{"name": "UseRootMotion", "type": "bool"}, {"name": "StickToGround", "type": "bool"},
                       {"name": "Flag", "type": "bool", "default": true}, {"name": "Go", "type": "bool"}],
        "clips": {"Loop": {"length": 1.0, "loop": true}},
        "layers": [{"name": "Base", "defaultState": "B", "states": [
            {"name": "A", "clip": "Loop", "behaviours": [)" +
                 behaviour + R"(]},
            {"name": "B"}]}]
    })");
}

struct Rig {
    GameObject* root;
    Animator* animator;
};

// Tests that call the hooks by hand pass "" here, so no callback in the graph writes the same
// bools behind their back.
Rig makeRig(World& world, const std::string& behaviour) {
    Rig r;
    r.root = &world.create("Rig");
    r.animator = &r.root->addComponent<Animator>();
    r.animator->setController(windowGraph(behaviour));
    return r;
}

// normalizedTime counts loops as well as the place in the loop: 1.5 is halfway through the second
// one.
AnimatorStateInfo at(float normalizedTime) {
    AnimatorStateInfo s;
    s.name = "A";
    s.normalizedTime = normalizedTime;
    return s;
}

} // namespace

TEST(StateCallbacks, BoolRangeIsTrueOnlyStrictlyInsideTheFirstLoopWithTheDefaultRange) {
    World world;
    Rig r = makeRig(world, "");
    world.step();
    game::m_AnimatorBool_Range cb;
    EXPECT_EQ(cb.BoolName, "UseRootMotion");
    struct Case {
        float time;
        bool value;
    };
    // Both ends are outside the window. 0.5 gives true but 1.5 false, so the callback must compare
    // the whole time, not its fraction.
    for (const Case k : {Case{0.0f, false}, Case{0.001f, true}, Case{0.5f, true}, Case{0.999f, true},
                         Case{1.0f, false}, Case{1.5f, false}, Case{2.3f, false}}) {
        // Starting from the opposite value makes the callback write in both directions; one that
        // left the bool alone would fail.
        r.animator->setBool("UseRootMotion", !k.value);
        cb.onStateUpdate(*r.animator, at(k.time), 0);
        EXPECT_EQ(r.animator->getBool("UseRootMotion"), k.value) << k.time;
    }
    r.animator->setBool("UseRootMotion", true);
    // 0.5 lies inside the window, so the false comes from the exit itself and not from the range.
    cb.onStateExit(*r.animator, at(0.5f), 0);
    EXPECT_FALSE(r.animator->getBool("UseRootMotion"));
}

TEST(StateCallbacks, BoolRangeFollowsAPlayingStateAndClearsWhenItIsLeft) {
    World world;
    Rig r = makeRig(world,
                    R"({"type": "m_AnimatorBool_Range", "fields": {"Range": {"min": 0.25, "max": 0.75}}})");
    world.step();
    r.animator->play("A");
    world.step();
    int early = 0, middle = 0, late = 0;
    for (int i = 0; i < 100; ++i) {
        world.step();
        const float t = r.animator->currentStateInfo(0).normalizedTime;
        const bool on = r.animator->getBool("UseRootMotion");
        // A wrong frame costs 1000 and the loop has 100 frames, so a single one keeps its count
        // below zero to the end. The gaps between the bands skip frames too near 0.25 and 0.75 to
        // judge.
        if (t > 0.3f && t < 0.7f)
            middle += on ? 1 : -1000;
        else if ((t > 0.05f && t < 0.2f) || (t > 0.8f && t < 1.0f))
            early += on ? -1000 : 1;
        else if (t > 1.3f && t < 1.7f)
            late += on ? -1000 : 1;
    }
    EXPECT_GT(middle, 0);
    EXPECT_GT(early, 0);
    EXPECT_GT(late, 0); // the window is of the first loop only
    // Re-entering at 0.5 turns the bool on again, so there is something to clear when B takes
    // over.
    r.animator->play("A", 0, 0.5f);
    world.step();
    world.step();
    EXPECT_TRUE(r.animator->getBool("UseRootMotion"));
    r.animator->play("B");
    world.step();
    world.step();
    EXPECT_FALSE(r.animator->getBool("UseRootMotion"));
}

TEST(StateCallbacks, SetBoolWritesItsEnterUpdateAndExitValues) {
    World world;
    Rig r = makeRig(world, "");
    world.step();
    game::m_AnimatorSetBool cb;
    EXPECT_EQ(cb.BoolString, "StickToGround");
    // The three values alternate, so a hook that wrote nothing would leave the previous value and
    // be noticed.
    cb.BoolEnterValue = true;
    cb.BoolUpdate = false;
    cb.BoolExitValue = true;
    cb.onStateEnter(*r.animator, at(0), 0);
    EXPECT_TRUE(r.animator->getBool("StickToGround"));
    cb.onStateUpdate(*r.animator, at(0.1f), 0);
    EXPECT_FALSE(r.animator->getBool("StickToGround"));
    cb.onStateExit(*r.animator, at(0.2f), 0);
    EXPECT_TRUE(r.animator->getBool("StickToGround"));
}

TEST(StateCallbacks, ExitBoolClearsItsParameterWhenTheStateIsLeft) {
    World world;
    Rig r = makeRig(world, R"({"type": "m_AnimatorExitBool", "fields": {"BoolString": "Flag"}})");
    world.step();
    r.animator->play("A");
    world.stepSeconds(0.5f);
    EXPECT_TRUE(r.animator->getBool("Flag"));
    r.animator->play("B");
    world.step();
    world.step();
    EXPECT_FALSE(r.animator->getBool("Flag"));
}

TEST(StateCallbacks, ForcePushesTheBodyInItsOwnRotationOnlyInsideTheWindow) {
    World world;
    Rig r = makeRig(world, "");
    auto& body = r.root->addComponent<Rigidbody>();
    body.setUseGravity(false);
    // A yaw of 90 degrees turns the body's own +Z onto the world's +X, which is why a push along
    // {0, 0, 1} is expected as (1, 0, 0).
    r.root->transform().setRotation(euler(0, 90, 0));
    world.stepFixed(1);
    game::m_Animator_Force cb;
    cb.Range = {0.2f, 0.6f};
    cb.m_ForceMode = ForceMode::VelocityChange;
    cb.Direction = {0, 0, 1};
    cb.onStateEnter(*r.animator, at(0), 0);
    cb.onStateUpdate(*r.animator, at(0.1f), 0);
    // 0.6 is exactly the window's end and must not push, just as 0.1 before its start must not.
    cb.onStateUpdate(*r.animator, at(0.6f), 0);
    EXPECT_NEAR(glm::length(body.velocity()), 0.0f, 1e-5f);
    cb.onStateUpdate(*r.animator, at(0.4f), 0);
    EXPECT_NEAR(glm::length(body.velocity() - Vec3(1, 0, 0)), 0.0f, 1e-4f);
}
