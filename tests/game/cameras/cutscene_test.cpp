// Cut-scene control: playing a cut-scene through its controller, cut-scene mode in and out, the
// skip button, and the characters handed to a cut-scene.
#include "tests/game/cameras/cutscene_fixture.h"

#include "engine/anim/humanoid.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_recipe.h"
#include "engine/ik/grounder_ik.h"
#include "engine/input/input.h"
#include "engine/timeline/timeline_asset.h"
#include "engine/timeline/timeline_player.h"
#include "game/cameras/timeline_controller.h"
#include "game/cameras/timeline_events.h"
#include "game/player/character_controller.h"
#include "game/sound/music_manager.h"

using namespace engine;
using namespace game;
using game::testing::CutsceneTest;

namespace {

// Builds short cut-scenes in memory and runs them through the managers that CutsceneTest sets up,
// checking the game before, during and after. timeline() makes the asset, makeCutscene() puts it
// on a switched-off object with a player, events and a controller, and a test then starts it and
// steps the world. buildCutsceneController() has to run before a cut-scene is played, since the
// fixture's rig, buttons and managers are null until then. Two tests leave timelines out and call
// a handler's IsTimeLine() directly to look at the hand-over alone.
std::shared_ptr<TimelineAsset> timeline(double duration, const std::string& name = "cut") {
    auto a = std::make_shared<TimelineAsset>();
    a->name = name;
    a->duration = duration;
    // None of the three tracks gets a clip. The binding test finds them by name, so "Player",
    // "Camera" and "Door" must stay equal to the keys it passes to getGenericBinding().
    TimelineTrack player;
    player.kind = TimelineTrackKind::Animation;
    player.name = "Player";
    TimelineTrack camera;
    camera.kind = TimelineTrackKind::Camera;
    camera.name = "Camera";
    TimelineTrack door;
    door.kind = TimelineTrackKind::Activation;
    door.name = "Door";
    a->tracks = {player, camera, door};
    a->finish();
    return a;
}

struct Cutscene {
    GameObject* object = nullptr;
    TimelinePlayer* director = nullptr;
    TimelineEvents* events = nullptr;
    TimelineController* controller = nullptr;
};

// A cut-scene object as the content authors one: switched off until played, switching itself
// off when its timeline stops.
Cutscene makeCutscene(engine::testing::TestWorld& world, const std::string& name, double duration,
                      bool skipAble = true) {
    Cutscene c;
    c.object = &world.create(name);
    // Switched off before the components go on, so that SkipAble and m_Director are filled in
    // before the object first wakes.
    c.object->setActive(false);
    c.director = &c.object->addComponent<TimelinePlayer>();
    c.director->setAsset(timeline(duration, name));
    c.events = &c.object->addComponent<TimelineEvents>();
    c.events->SkipAble = skipAble;
    c.controller = &c.object->addComponent<TimelineController>();
    c.controller->m_Director = c.director;
    // The listener outlives this call, so it captures the object's pointer by value. A reference
    // to the local c would dangle once the function returns.
    GameObject* obj = c.object;
    c.director->stopped.addListener([obj] { obj->setActive(false); });
    return c;
}

} // namespace

TEST_F(CutsceneTest, ASkipDuringATwelveSecondCutSceneJumpsToElevenPointNineAndPlaysOutToControlBack) {
    buildCutsceneController();
    EXPECT_FALSE(skip->gameObject().activeSelf())
        << "the manager's init, from the init list, hides the skip button";
    Cutscene c = makeCutscene(world, "Intro", 12.0);
    c.controller->Play();
    EXPECT_TRUE(timelines->IsTimelinePlaying());
    EXPECT_EQ(timelines->CurrentTimeline().get(), c.director);
    // Two seconds in, the skip still has a long way to jump: it must land at 12.0 - 0.1 = 11.9,
    // not at the end itself, so that the timeline stops in the ordinary way.
    world.stepSeconds(2.0f);
    skip->press();
    EXPECT_NEAR(c.director->time(), 11.9, 1e-9);
    world.step();
    EXPECT_TRUE(c.director->isPlaying()) << "the last tenth plays normally";
    EXPECT_NEAR(c.director->time(), 11.9 + world.frameTime(), 1e-4);
    EXPECT_TRUE(ui->isFocus);
    // The skip left 0.1 s and one frame of it is spent, so another 0.12 s passes the end. The
    // stopped listener then switches the object off, and focus and control must come back with it.
    world.stepSeconds(0.12f);
    EXPECT_FALSE(c.object->activeSelf());
    EXPECT_FALSE(timelines->IsTimelinePlaying());
    EXPECT_FALSE(ui->isFocus);
    EXPECT_TRUE(input->CanControl);
}

TEST_F(CutsceneTest, ASecondCutSceneReplacesTheSkipListenerSoASkipMovesOnlyTheNewest) {
    buildCutsceneController();
    Cutscene a = makeCutscene(world, "A", 12.0);
    Cutscene b = makeCutscene(world, "B", 20.0);
    a.controller->Play();
    world.stepSeconds(0.5f);
    b.controller->Play();
    // Had the listeners piled up, there would be two here, and the press below would also throw A
    // forward to 11.9.
    EXPECT_EQ(skip->onClick.listenerCount(), 1u);
    // No step lies between this reading and the check below, so A's time can differ only if the
    // press itself moved it.
    const double aBefore = a.director->time();
    skip->press();
    EXPECT_NEAR(b.director->time(), 19.9, 1e-9);
    EXPECT_NEAR(a.director->time(), aBefore, 1e-9);
}

TEST_F(CutsceneTest, CutSceneModeTakesTheGameOverInOrderAndGivesItBackMirrored) {
    // The music of the menus plays on through the mission.
    auto& musicObj = world.create("Music");
    // Kept off while the clip list is filled. buildCutsceneController() wakes it after the
    // controller, so the music manager starts with its track in place.
    musicObj.setActive(false);
    auto& source = musicObj.addComponent<AudioSource>();
    auto& music = musicObj.addComponent<MusicManager>();
    std::string error;
    auto track = loadSoundRecipe("music/menu", error);
    ASSERT_TRUE(track) << error;
    music.BgClips.push_back({"music/menu", track});
    buildCutsceneController({&musicObj});
    world.stepSeconds(0.5f);
    ASSERT_TRUE(source.isPlaying());

    Cutscene c = makeCutscene(world, "Intro", 6.0);
    auto& cams = world.create("Cams", c.object);
    cams.setActive(false);
    c.events->Cameras = &cams;
    auto& actorObj = world.create("Actor");
    auto& actor = actorObj.addComponent<TimelineHandler>();
    // The animator sits on a child rather than on the actor itself, which gives the cut-scene a
    // model it can detach.
    auto& model = world.create("Model", &actorObj);
    actor.m_Character = &model.addComponent<Animator>();
    c.events->OtherCharacters.push_back(&actor);
    std::vector<std::string> order;
    // A time that playback cannot give: if the end event never fires, the comparison with pausedAt
    // fails.
    float resumedAt = -1.0f;
    // The two listeners record what is already done when each event fires. At the start the music
    // is paused but the body still shows, so the body is hidden after the event. At the end both
    // are back before the event.
    c.events->OnTimelineStart.addListener([&] {
        order.push_back(std::string("start, body ") + (body->activeSelf() ? "shown" : "hidden") + ", music " +
                        (source.isPlaying() ? "on" : "off"));
    });
    c.events->OnTimelineEnd.addListener([&] {
        // Read inside the event, because the track plays on for the rest of the stepping and its
        // time would have moved past the pause point by the checks below.
        resumedAt = source.time();
        order.push_back(std::string("end, body ") + (body->activeSelf() ? "shown" : "hidden") + ", music " +
                        (source.isPlaying() ? "on" : "off"));
    });

    InputSystem& in = world->subsystem<InputSystem>();
    // Remembered instead of named, so the test asks for whatever context was active before the
    // cut-scene.
    const std::string onFoot = in.context();
    c.controller->Play();
    EXPECT_EQ(in.context(), TimelineManager::kControls) << "its keys skip and pause";
    EXPECT_TRUE(cams.activeSelf());
    EXPECT_TRUE(actor.inTimeline());
    EXPECT_EQ(model.transform().parent(), nullptr) << "the other character's model is detached";
    EXPECT_TRUE(skip->gameObject().activeSelf());
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_TRUE(ui->isFocus);
    EXPECT_FALSE(input->CanControl);
    EXPECT_FALSE(lookAt->enabled());
    EXPECT_EQ(brain->updateMethod, CameraUpdateMethod::Smart);
    EXPECT_FALSE(body->activeSelf());
    EXPECT_FALSE(source.isPlaying());
    world.stepSeconds(1.0f);
    // A second into the cut-scene the source is still paused, so this is the time at which the
    // music was stopped.
    const float pausedAt = source.time();

    // 1.0 + 5.2 = 6.2 s, just past the 6 s timeline, so the cut-scene ends by itself and not by a
    // skip.
    world.stepSeconds(5.2f);
    EXPECT_FALSE(c.object->activeSelf());
    EXPECT_EQ(in.context(), onFoot);
    EXPECT_FALSE(cams.activeSelf());
    EXPECT_FALSE(actor.inTimeline());
    EXPECT_EQ(model.transform().parent(), &actorObj.transform());
    EXPECT_FALSE(skip->gameObject().activeSelf());
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_FALSE(ui->isFocus);
    EXPECT_TRUE(input->CanControl);
    EXPECT_TRUE(lookAt->enabled());
    EXPECT_EQ(brain->updateMethod, CameraUpdateMethod::PhysicsStep);
    EXPECT_TRUE(body->activeSelf());
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(resumedAt, pausedAt, 1e-3f) << "the same track goes on from where it paused";
    EXPECT_EQ(order, (std::vector<std::string>{"start, body shown, music off", "end, body shown, music on"}));
}

// B starts with no step after A, while the button A showed is still up. Starting a cut-scene
// therefore has to set the button both ways; only showing it for skippable ones would leave it
// visible here.
TEST_F(CutsceneTest, SkipAbleFalseHidesTheSkipButtonEvenWhenTheCutSceneBeforeShowedIt) {
    buildCutsceneController();
    Cutscene a = makeCutscene(world, "A", 1.0, true);
    Cutscene b = makeCutscene(world, "B", 3.0, false);
    a.controller->Play();
    EXPECT_TRUE(skip->gameObject().activeSelf());
    b.controller->Play();
    EXPECT_FALSE(skip->gameObject().activeSelf());
    EXPECT_TRUE(pause->activeSelf()) << "a cut-scene that cannot be skipped can still be paused";
}

TEST_F(CutsceneTest, ThePlayerAndCameraTracksAreBoundToTheLivePlayerAndTheRigsBrain) {
    buildCutsceneController();
    Cutscene c = makeCutscene(world, "Intro", 3.0);
    auto& door = world.create("Door");
    // The only binding made by hand. The Player and Camera ones are expected to be filled in by
    // Play(), which must leave this one alone.
    c.director->setGenericBinding("Door", &door);
    auto* motor = &player->gameObject().addComponent<Qv::CharacterController>();
    motor->m_Character = player;
    c.controller->Play();
    EXPECT_EQ(c.director->getGenericBinding("Player"), &player->gameObject());
    EXPECT_EQ(c.director->getGenericBinding("Camera"), &brain->gameObject());
    EXPECT_EQ(c.director->getGenericBinding("Door"), &door) << "other tracks keep their bindings";
}

TEST_F(CutsceneTest, ACutSceneSwitchedOnByAnEventBecomesTheCurrentOne) {
    buildCutsceneController();
    Cutscene old = makeCutscene(world, "Old", 1.0);
    old.controller->Play();
    // 1.2 s outlasts the 1 s timeline, so the first cut-scene has ended and switched itself off.
    // That leaves an older one that could wrongly be woken again.
    world.stepSeconds(1.2f);
    ASSERT_FALSE(old.object->activeSelf());
    Cutscene next = makeCutscene(world, "Next", 5.0);
    // Set before the object wakes, since waking is what starts this cut-scene: the test never
    // calls its controller's Play().
    next.director->playOnAwake = true;
    next.object->setActive(true);
    EXPECT_EQ(timelines->CurrentTimeline().get(), next.director);
    EXPECT_FALSE(old.object->activeSelf()) << "cut-scene mode never switches an older cut-scene back on";
}

// Here the handler's model is a child with its own animator, so entering cut-scene mode detaches
// it and the root follows. Leaving must put back the parent, the root's graph and the grounder.
TEST_F(CutsceneTest, AHandedOverCharacterFollowsItsModelAndTakesItBackWithoutAJump) {
    buildCutsceneController();
    auto& root = world.create("Marek");
    root.transform().setPosition({2, 0, 3});
    auto& own = root.addComponent<Animator>();
    own.setController(humanoidGraph());
    auto& handler = root.addComponent<TimelineHandler>();
    auto& modelObj = world.create("Model", &root);
    buildHumanoidSkeleton(modelObj);
    auto& model = modelObj.addComponent<Animator>();
    model.setController(humanoidGraph());
    auto& grounder = modelObj.addComponent<GrounderIK>();
    handler.m_Character = &model;
    world.step();

    handler.IsTimeLine(true);
    EXPECT_FALSE(own.hasController()) << "the character's own set-up is put aside";
    EXPECT_TRUE(model.hasController()) << "the model keeps what the cut-scene poses it with";
    EXPECT_FALSE(grounder.enabled());
    EXPECT_EQ(modelObj.transform().parent(), nullptr);
    // Stands in for the timeline posing the model. The model has no parent now, so moving it does
    // not carry the root along; only the handler can bring the root to (6, 0, 9).
    modelObj.transform().setPositionAndRotation({6, 0, 9}, euler(0, 90, 0));
    world.step();
    EXPECT_NEAR(glm::length(root.transform().position() - Vec3(6, 0, 9)), 0.0f, 1e-5f)
        << "the character follows its model after animation";

    handler.IsTimeLine(false);
    EXPECT_EQ(modelObj.transform().parent(), &root.transform());
    EXPECT_NEAR(glm::length(modelObj.transform().position() - Vec3(6, 0, 9)), 0.0f, 1e-5f);
    // The root had already reached (6, 0, 9), so reparenting in place leaves no offset: 6 - 6 and
    // 9 - 9.
    EXPECT_NEAR(glm::length(modelObj.transform().localPosition()), 0.0f, 1e-5f);
    EXPECT_TRUE(own.hasController());
    // The very graph that was put aside comes back, not another copy of it.
    EXPECT_EQ(own.controller.ptr, handler.savedController());
    EXPECT_TRUE(grounder.enabled());
    EXPECT_TRUE(root.activeSelf());
}

TEST_F(CutsceneTest, LeavingWithAModelThatWasNeverDetachedReparentsItInPlace) {
    buildCutsceneController();
    auto& root = world.create("Marek");
    root.transform().setPosition({2, 0, 3});
    auto& handler = root.addComponent<TimelineHandler>();
    auto& modelObj = world.create("Model", &root);
    // An offset that should survive: with the root at (2, 0, 3) the model stands at (2.5, 0,
    // 3.25), and leaving must not snap it to the root.
    modelObj.transform().setLocalPosition({0.5f, 0, 0.25f});
    handler.m_Character = &modelObj.addComponent<Animator>();
    world.step();
    const Vec3 before = modelObj.transform().position();
    handler.IsTimeLine(false);
    EXPECT_EQ(modelObj.transform().parent(), &root.transform());
    EXPECT_NEAR(glm::length(modelObj.transform().position() - before), 0.0f, 1e-6f);
    // Gives the handler a frame in which it could follow. If it did, the root would move by about
    // 0.56, far beyond the tolerance.
    world.step();
    EXPECT_NEAR(glm::length(root.transform().position() - Vec3(2, 0, 3)), 0.0f, 1e-6f)
        << "outside a cut-scene the character does not follow its model";
}

// The counterpart of the hand-over with a separate model: m_Character is the animator on the
// handler's own object, so there is nothing to detach, and clearing its graph would leave the
// Player track nothing to pose with.
TEST_F(CutsceneTest, ThePlayersModelIsItsOwnAnimatorWhichStaysPutAndKeepsItsGraph) {
    buildCutsceneController();
    Cutscene c = makeCutscene(world, "Intro", 2.0);
    GameObject& p = player->gameObject();
    Transform* parentBefore = p.transform().parent();
    c.controller->Play();
    EXPECT_TRUE(playerHandler->inTimeline());
    EXPECT_TRUE(player->hasController()) << "the cut-scene's Player track poses it through its own graph";
    EXPECT_EQ(p.transform().parent(), parentBefore);
    world.stepSeconds(2.2f);
    EXPECT_FALSE(playerHandler->inTimeline());
    EXPECT_TRUE(p.activeSelf());
    EXPECT_TRUE(player->hasController());
}
