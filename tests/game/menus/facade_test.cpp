// The scene-event facade of mission scenes and the interface elements that join the HUD's
// controls.
#include "tests/support/framework_fixture.h"

#include "engine/anim/animator_controller.h"
#include "engine/camera/target_group.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "game/cameras/camera_manager.h"
#include "game/framework/delay_trigger_event.h"
#include "game/menus/manager.h"
#include "game/menus/ui_sender.h"
#include "game/player/align.h"

using namespace engine;
using namespace game;
using game::testing::FrameworkTest;

namespace {

// Adds a facade on an object of its own and a body under the player to the shared controller
// setup. The body is registered as the game manager's PlayerMesh, which is what the facade hides
// and shows. Because the facade does not sit on the player, a test can destroy it alone.
class FacadeTest : public FrameworkTest {
protected:
    Manager* facade = nullptr;
    GameObject* body = nullptr;

    void SetUp() override {
        buildController();
        body = &world.create("Body", &player->gameObject());
        gm->PlayerMesh = body;
        facade = &world.create("Managers").addComponent<Manager>();
    }
};

// Five layers, the fifth holding the injured posture, as the player's graph has them.
std::shared_ptr<AnimatorController> layeredGraph() {
    // The injured layer starts at weight 0, so a weight of 1 later can only come from the facade.
    // Nod is there so that a test can ask by name for a state other than the default one.
    const char* json = R"({
      "layers": [
        {"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle"}, {"name": "Nod"}]},
        {"name": "UpperBody", "weight": 1, "states": [{"name": "Empty"}]},
        {"name": "Actions", "weight": 1, "states": [{"name": "None"}]},
        {"name": "Weapon", "weight": 0, "states": [{"name": "Empty"}]},
        {"name": "Injured", "weight": 0, "states": [{"name": "Injured"}]}
      ]
    })";
    std::string error;
    auto g = parseAnimatorController(json, "facade test", "test.json", error);
    // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that returns
    // a value. If parsing fails, the parser's message is reported and the caller receives a null
    // graph.
    EXPECT_TRUE(g) << error;
    return g;
}

} // namespace

TEST_F(FacadeTest, PlayerMeshFalseHidesTheBodyAndIgnoresInputUntilItIsShownAgain) {
    auto& in = world->subsystem<InputSystem>();
    // The stick stays pushed forward for the whole test. A zero move can then only mean that input
    // is ignored, and movement has to come back without a new push.
    in.setScriptedAxis("Vertical", 1.0f);
    facade->PlayerMesh(false);
    world.step(3);
    EXPECT_FALSE(body->activeSelf());
    EXPECT_FALSE(input->CanControl);
    EXPECT_EQ(input->m_Move, Vec3(0.0f)) << "the stick moves nothing";
    facade->PlayerMesh(true);
    world.step();
    EXPECT_TRUE(body->activeSelf());
    EXPECT_TRUE(input->CanControl);
    EXPECT_GT(input->m_Move.z, 0.0f);
}

TEST_F(FacadeTest, TimeScaleZeroFreezesTheMissionsTimedRoutinesUntilTimeScaleOne) {
    auto& timer = world.create("Timer").addComponent<DelayTriggerEvent>();
    int fired = 0;
    timer.Events.addListener([&] { ++fired; });
    // The half-second delay is started before the freeze, so the test covers a routine that is
    // already waiting.
    timer.TriggerEvent(0.5f);
    facade->TimeScale(0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    // Two seconds is four times the delay, so a routine that ignored the time scale would have
    // fired by now.
    world.stepSeconds(2.0f);
    EXPECT_EQ(fired, 0);
    facade->TimeScale(1);
    // The frozen time does not count towards the delay, and 0.6 s covers the whole 0.5 s once time
    // runs again.
    world.stepSeconds(0.6f);
    EXPECT_EQ(fired, 1);
}

TEST_F(FacadeTest, SetPlayerInjuredRaisesTheInjuredLayerShowsTheBloodAndTurnsTheCameraBehindThePlayer) {
    player->setController(layeredGraph());
    auto& blood = world.create("Blood");
    blood.setActive(false);
    ui->BloodImage = &blood;
    auto& rigObj = world.create("CameraRig");
    auto& rig = rigObj.addComponent<CameraManager>();
    auto& pivot = world.create("Pivot");
    pivot.transform().setPosition({0, 1.6f, 0});
    rig.FollowTarget = &pivot.transform();
    // A yaw of 90 degrees turns the forward axis from +Z to +X. The pivot starts unrotated, so it
    // can only point along (1, 0, 0) at the end if the call turned it.
    player->transform().setRotation(euler(0, 90, 0)); // facing +X
    world.step();

    facade->SetPlayerInjured();
    EXPECT_FLOAT_EQ(player->layerWeight(Manager::kInjuredLayer), 1.0f);
    // Checking the name as well ties the constant index to the layer order of the graph: if a
    // layer were inserted before it, the weight check alone could still pass on the wrong layer.
    EXPECT_EQ(player->layerName(Manager::kInjuredLayer), "Injured");
    EXPECT_TRUE(blood.activeSelf());
    EXPECT_NEAR(glm::length(pivot.transform().forward() - Vec3(1, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(FacadeTest, AuthoredEventsPlaceThePlayerPlayItsStatesAndFrameItWithAGroup) {
    player->setController(layeredGraph());
    player->gameObject().addComponent<Align>();
    auto& mark = world.create("Mark");
    mark.transform().setPositionAndRotation({3, 0, -7}, euler(0, 180, 0));
    facade->PlayerPostionYouWantToSet(&mark.transform());
    EXPECT_NEAR(glm::length(player->transform().position() - Vec3(3, 0, -7)), 0.0f, 1e-5f);
    EXPECT_NEAR(angle(player->transform().rotation(), euler(0, 180, 0)), 0.0f, 0.01f);

    facade->AnimationsWantToPlay("Nod");
    world.stepSeconds(0.2f);
    EXPECT_EQ(player->currentStateName(), "Nod");

    auto& other = world.create("Other");
    auto& group = world.create("Group").addComponent<TargetGroup>();
    // Another object takes the first place in the group beforehand, so finding the player at index
    // 0 afterwards shows that the facade put it there.
    group.addMember(&other.transform(), 2.0f, 0.5f);
    facade->ChangeTargetGroup(&group);
    ASSERT_FALSE(group.targets.empty());
    EXPECT_EQ(group.targets[0].target.get(), &player->transform());

    facade->PlayBgClip(1); // no music manager in this scene: nothing happens
    // Focus does two things at once: it marks the interface as focused and takes control away from
    // the player.
    facade->Focus(true);
    EXPECT_TRUE(ui->isFocus);
    EXPECT_FALSE(input->CanControl);
}

TEST_F(FacadeTest, TheFirstFacadeIsRegisteredAndADestroyedOneIsReplaced) {
    EXPECT_EQ(Manager::instance(), facade);
    auto& second = world.create("Second").addComponent<Manager>();
    EXPECT_EQ(Manager::instance(), facade);
    world->destroy(&facade->gameObject());
    // Gives the destruction a frame to take effect before the next facade is created.
    world.step();
    auto& third = world.create("Third").addComponent<Manager>();
    // A facade tries to register only when it is created. The second one found the place taken and
    // does not move up when the first goes away, so the third gets it.
    EXPECT_NE(Manager::instance(), &second) << "only one created after the loss registers";
    EXPECT_EQ(Manager::instance(), &third);
}

TEST(UISenderTest, WithoutAGameManagerItKeepsWaitingAndWithOneItJoinsTheControls) {
    engine::testing::TestWorld world;
    auto& element = world.create("Hint");
    element.addComponent<RectTransform>();
    auto& sender = element.addComponent<UISender>();
    // The reference becomes false once its component is gone, so it can be tested safely even if
    // the sender had removed itself. A plain pointer could not.
    Ref<UISender> ref(&sender);
    world.step(30);
    EXPECT_TRUE(ref) << "it checks again every frame";
    EXPECT_EQ(element.transform().parent(), nullptr);
}

TEST_F(FacadeTest, AUISenderMovesItsElementUnderTheHudsControlsAndRemovesItself) {
    auto& element = world.create("Hint");
    element.addComponent<RectTransform>().setAnchoredPosition({120, -40});
    // Taken before the world steps, because the sender destroys itself during those frames and
    // must not be touched through a raw reference afterwards.
    Ref<UISender> sender(&element.addComponent<UISender>());
    world.step(2);
    EXPECT_EQ(element.transform().parent(), &controls->transform());
    EXPECT_FALSE(sender);
    // The element changes parent, but its offset of (120, -40) from the anchor has to survive the
    // move.
    EXPECT_EQ(element.getComponent<RectTransform>()->anchoredPosition(), Vec2(120, -40))
        << "laid out as authored";
}
