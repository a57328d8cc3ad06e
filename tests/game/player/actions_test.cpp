/*
 * Drives characters through action triggers and checks what reaches the animator, the behaviour,
 * the events and the IK. SetAction hands the trigger to its HumanoidBehavior, which plays the
 * named state on animator layer 2 and sets the Action flag; StopAction takes the layer back to
 * None. Moving the character to a trigger's TeleportPosition is separate from this: the trigger
 * adds itself to the game manager's m_TickUpdate list and leaves it when its time is up. The world
 * is stepped once before a trigger is used, so that the components have started. The last two
 * tests cover turning towards a target and snapping to a marker.
 */
#include "tests/game/player/player_fixtures.h"

#include "engine/anim/humanoid.h"
#include "engine/core/log.h"
#include "engine/ik/full_body_ik.h"
#include "game/framework/animation_event_triggers.h"
#include "game/player/action_trigger.h"
#include "game/player/align.h"
#include "game/player/humanoid_behavior.h"
#include "game/player/state_ik.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;

namespace {

// Shortcuts to parts of one character. The world owns them, so they are valid only as long as it
// is.
struct Actor {
    GameObject* root = nullptr;
    Animator* animator = nullptr;
    game::HumanoidBehavior* behavior = nullptr;
};

// The character gets a full humanoid skeleton and not just an empty root, since the IK test looks
// up its Hips bone by name.
Actor makeActor(World& world, const std::string& name = "Actor") {
    Actor a;
    a.root = &world.create(name);
    buildHumanoidSkeleton(*a.root);
    a.animator = &a.root->addComponent<Animator>();
    a.animator->setController(playerGraph());
    a.behavior = &a.root->addComponent<game::HumanoidBehavior>();
    return a;
}

game::ActionTrigger& makeTrigger(World& world, Actor* actor, const std::string& action = "ActionPose") {
    GameObject& g = world.create("Trigger");
    auto& t = g.addComponent<game::ActionTrigger>();
    t.ActionToPerform = action;
    // Passing no actor leaves Behavior empty, which the tests use for a trigger that must find the
    // player itself and for one that has no character at all.
    if (actor)
        t.Behavior = actor->behavior;
    return t;
}

} // namespace

TEST(Actions, AnActionPlaysItsStateAndStoppingReturnsToNoneKeepingTheLastAction) {
    World world;
    makeGameManager(world);
    Actor a = makeActor(world);
    auto& trigger = makeTrigger(world, &a);
    int starts = 0, stops = 0;
    trigger.OnActionStart.addListener([&] { ++starts; });
    trigger.OnActionStop.addListener([&] { ++stops; });
    world.step();

    trigger.SetAction();
    // Gives the animator time to finish the blend, so that the current state is the new one and
    // not the one being left.
    world.stepSeconds(0.3f);
    EXPECT_EQ(a.animator->currentStateInfo(2).name, "ActionPose");
    EXPECT_TRUE(a.animator->getBool("Action"));
    EXPECT_EQ(a.behavior->ActionPerforming, "ActionPose");
    EXPECT_EQ(a.behavior->CurrentTrigger().get(), &trigger);
    EXPECT_EQ(starts, 1);

    trigger.StopAction();
    world.stepSeconds(0.3f);
    EXPECT_EQ(a.animator->currentStateInfo(2).name, "None");
    EXPECT_FALSE(a.animator->getBool("Action"));
    // Stopping does not clear the last action or its trigger, so neither tells whether an action
    // is still running. The Action flag does.
    EXPECT_EQ(a.behavior->ActionPerforming, "ActionPose");
    EXPECT_EQ(a.behavior->CurrentTrigger().get(), &trigger);
    EXPECT_EQ(stops, 1);
}

TEST(Actions, TheDefaultActionNameIsTheStateStopReturnsTo) {
    World world;
    makeGameManager(world);
    Actor a = makeActor(world);
    // Created directly and not with makeTrigger, which would overwrite the default action name
    // being checked here.
    auto& trigger = world.create("Trigger").addComponent<game::ActionTrigger>();
    EXPECT_EQ(trigger.ActionToPerform, "None");
    trigger.Behavior = a.behavior;
    // Has to be set before the first step, as that is when the behaviour starts its default
    // action.
    a.behavior->DefaultAction = &trigger;
    world.step(); // the behaviour starts its default action
    EXPECT_EQ(a.behavior->ActionPerforming, "None");
    // The flag is on although the state is None: a default action counts as running like any
    // other.
    EXPECT_TRUE(a.animator->getBool("Action"));
    world.stepSeconds(0.3f);
    EXPECT_EQ(a.animator->currentStateInfo(2).name, "None");
}

TEST(Actions, ASnapIsRepeatedForItsTimeAndABlendStopsAfterItsTimeWhereverItIs) {
    struct Case {
        bool lerp;
        float runs; // seconds the trigger keeps placing the character
    };
    // Each kind of placing has its own length: a snap goes on for 0.5 s and a blend for 2 s.
    for (const Case k : {Case{false, 0.5f}, Case{true, 2.0f}}) {
        World world;
        game::GameManager& gm = makeGameManager(world);
        Actor a = makeActor(world);
        auto& trigger = makeTrigger(world, &a);
        GameObject& spot = world.create("Spot");
        // A distance of 100 units is far enough that the blend cannot finish within its time,
        // which makes the early stop visible.
        spot.transform().setPositionAndRotation({100, 0, 0}, euler(0, 90, 0));
        trigger.TeleportPosition = &spot.transform();
        trigger.Lerp = k.lerp;
        world.step();
        // Other objects may be in the list already, so the test compares with this count and not
        // with 0.
        const std::size_t listed = gm.m_TickUpdate.size();
        trigger.SetAction();
        EXPECT_EQ(gm.m_TickUpdate.size(), listed + 1);
        trigger.SetAction(); // restarting does not list it twice
        EXPECT_EQ(gm.m_TickUpdate.size(), listed + 1);

        // Stops just short of the end, at 0.4 s for the snap and 1.9 s for the blend. The 0.2 s
        // further down then carries both past it.
        world.stepSeconds(k.runs - 0.1f);
        EXPECT_FALSE(trigger.PositionSet) << k.lerp;
        if (!k.lerp) {
            EXPECT_EQ(a.root->transform().position(), spot.transform().position());
            // Moving the character away shows that the snap is repeated every frame and not done
            // once at the start.
            a.root->transform().setPosition({0, 0, 0}); // still snapped back
            world.step();
            EXPECT_EQ(a.root->transform().position(), spot.transform().position());
        }
        world.stepSeconds(0.2f);
        EXPECT_TRUE(trigger.PositionSet);
        EXPECT_EQ(gm.m_TickUpdate.size(), listed);
        const Vec3 at = a.root->transform().position();
        if (k.lerp) {
            // More than 1 of the 100 units must still be missing when the time runs out; the
            // trigger does not jump the rest of the way.
            EXPECT_LT(at.x, 99.0f); // a blend of 2 s at rate 2 does not quite get there
        }
        world.stepSeconds(0.5f);
        // The trigger has left the list, so nothing moves the character any more, even where the
        // blend stopped short.
        EXPECT_EQ(a.root->transform().position(), at);
    }
}

TEST(Actions, StoppingDoesNotEndPositioning) {
    World world;
    makeGameManager(world);
    Actor a = makeActor(world);
    auto& trigger = makeTrigger(world, &a);
    GameObject& spot = world.create("Spot");
    spot.transform().setPosition({4, 0, 0});
    trigger.TeleportPosition = &spot.transform();
    world.step();
    trigger.SetAction();
    world.step();
    // Stopped after a single frame, well inside the half second of snapping. The action ends but
    // the trigger stays listed, so the character is pulled back to (4, 0, 0) on the next step.
    trigger.StopAction();
    a.root->transform().setPosition({0, 0, 0});
    world.step();
    EXPECT_EQ(a.root->transform().position(), spot.transform().position());
}

TEST(Actions, ATriggerWithoutATeleportPositionNeverJoinsTheFrameList) {
    World world;
    game::GameManager& gm = makeGameManager(world);
    Actor a = makeActor(world);
    auto& trigger = makeTrigger(world, &a);
    world.step();
    const std::size_t listed = gm.m_TickUpdate.size();
    trigger.SetAction();
    // With nowhere to place the character there is no work for each frame, so the list must stay
    // as it was.
    EXPECT_EQ(gm.m_TickUpdate.size(), listed);
}

TEST(Actions, APlayerTriggerFindsThePlayerAndOneWithoutACharacterStartsNothing) {
    World world;
    Actor player = makeActor(world, "Player");
    // The player is made first because the game manager is given its animator, and that is how a
    // trigger marked IsPlayer can reach the character.
    makeGameManager(world, player.animator);
    auto& forPlayer = makeTrigger(world, nullptr);
    forPlayer.IsPlayer = true;
    auto& orphan = makeTrigger(world, nullptr);
    int started = 0;
    orphan.OnActionStart.addListener([&] { ++started; });
    world.step();

    forPlayer.SetAction();
    // The character that was found is kept in Behavior, as if it had been assigned by hand.
    EXPECT_EQ(forPlayer.Behavior.get(), player.behavior);
    EXPECT_EQ(player.behavior->ActionPerforming, "ActionPose");

    LogCapture log;
    orphan.SetAction();
    EXPECT_TRUE(log.contains(LogLevel::Error, "no Behavior"));
    // The start event must stay silent too, or listeners would react to an action that no
    // character is performing.
    EXPECT_EQ(started, 0);
    orphan.StopAction(); // nothing to stop, and nothing breaks
}

TEST(Actions, AnActionHandsOverItsEventsAndSwitchesItsIk) {
    World world;
    makeGameManager(world);
    Actor a = makeActor(world);
    auto& trigger = makeTrigger(world, &a);
    GameObject& relay = world.create("Relay");
    auto& events = relay.addComponent<game::AnimationEventTriggers>();
    int heard = 0;
    Qv::AnimationEvents record;
    record.EventCallBack = "Grab";
    // The listener is added before the record is moved into the list, since the local record must
    // not be relied on afterwards.
    record.OnEventCallBack.addListener([&] { ++heard; });
    events.AnimationCallBacks.push_back(std::move(record));
    trigger.AnimationEvents = &events;
    auto& ik = trigger.gameObject().addComponent<game::StateIK>();
    auto& body = a.root->findChild("Hips")->addComponent<FullBodyIK>();
    GameObject& hand = world.create("HandTarget");
    // The StateIK holds the targets and the FullBodyIK on the hips does the solving, so the hand's
    // weight is read from the body.
    ik.Body = &body;
    ik.RightHand = &hand.transform();
    trigger.Ik = &ik;
    world.step();

    trigger.SetAction();
    EXPECT_EQ(a.behavior->AnimationTriggers().get(), &events);
    a.behavior->ActionEvents("Grab");
    // No record carries this name, so it is ignored and the count stays at the one call for Grab.
    a.behavior->ActionEvents("Other");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(body.rightHand.positionWeight, 1.0f);
    trigger.StopAction();
    // The weight goes back to 0 in the same call, with no step between, so the hand is released as
    // soon as the action stops.
    EXPECT_EQ(body.rightHand.positionWeight, 0.0f);
}

TEST(Actions, LookAtTurnsTheCharacterAboutTheVerticalAxisOnly) {
    World world;
    Actor a = makeActor(world);
    GameObject& target = world.create("Target");
    // The target is 3 units up as well as 5 to the side. A turn straight at it would tilt the
    // character, while the expected forward of (1, 0, 0) has no vertical part.
    target.transform().setPosition({5, 3, 0});
    world.step();
    // Called once a frame for 120 frames so that the turn has time to settle on its final
    // direction.
    for (int i = 0; i < 120; ++i) {
        a.behavior->LookAt(&target.transform(), 10.0f);
        world.step();
    }
    EXPECT_NEAR(glm::length(a.root->transform().forward() - Vec3(1, 0, 0)), 0.0f, 1e-3f);
    // Only has to return: a missing target must not bring the behaviour down.
    a.behavior->LookAt(nullptr, 10.0f);
}

TEST(Actions, AlignSnapsTheObjectOntoTheMarker) {
    World world;
    GameObject& g = world.create("Player");
    auto& align = g.addComponent<game::Align>();
    GameObject& marker = world.create("Marker");
    marker.transform().setPositionAndRotation({3, 1, -2}, euler(0, 120, 0));
    // Takes effect inside the call, with no step needed. The position is compared exactly and the
    // rotation by angle, which leaves room for rounding.
    align.AlignTransform(&marker.transform());
    EXPECT_EQ(g.transform().position(), marker.transform().position());
    EXPECT_NEAR(angle(g.transform().rotation(), marker.transform().rotation()), 0.0f, 1e-3f);
    LogCapture log;
    // A missing marker is reported as a warning and not as an error.
    align.AlignTransform(nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Align"));
}
