/*
 * Wires up the objects a test needs in code, without loading a scene file. buildController makes
 * the manager, player and HUD and leaves pointers to their components in the fixture's members,
 * which are null until it runs. Levels are separate: buildLevel returns the ActivityManager that
 * addActivity then fills.
 */
#include "tests/support/framework_fixture.h"

namespace game::testing {

using namespace engine;

void FrameworkTest::buildController(std::initializer_list<GameObject*> alsoWake) {
    auto& root = world.create("GameManager");
    // Root stays off while its parts are added, so gm->Player is already set when the manager
    // wakes.
    root.setActive(false);
    gm = &root.addComponent<GameManager>();
    auto& p = world.create("Player");
    player = &p.addComponent<Animator>();
    input = &p.addComponent<ControllerInputManager>();
    gm->Player = player;

    auto& hud = world.create("HUD");
    hud.setActive(false);
    ui = &hud.addComponent<UIManager>();
    auto& group = world.create("Controls", &hud);
    controls = &group.addComponent<FadeGroup>();
    ui->ControlsGroup = controls;
    auto& action = world.create("ActionButton", &hud);
    ui->ActionButton = &action.addComponent<Button>();
    // Looping over the addresses of the four fields gives each its own panel. All are named
    // "Panel", so tell them apart through the ui fields, not by name.
    for (auto* panel : {&ui->MissionCompletePanel, &ui->MissionFailedPanel, &ui->PausePanel, &ui->Loading}) {
        auto& g = world.create("Panel", &hud);
        g.setActive(false);
        *panel = &g;
    }
    auto& text = world.create("Reward", &hud);
    reward = &text.addComponent<Text>();
    ui->MissionRewardTxt = reward;
    // Both wake together, as in a scene load.
    root.setActive(true);
    hud.setActive(true);
    for (GameObject* g : alsoWake)
        g->setActive(true);
    world.step();
}

ActivityManager& FrameworkTest::buildLevel() {
    auto& level = world.create("Level");
    return level.addComponent<ActivityManager>();
}

Activity& FrameworkTest::addActivity(ActivityManager& manager, const std::string& name, int levelIndex) {
    auto& obj = world.create(name, &manager.gameObject());
    auto& a = obj.addComponent<Activity>();
    // Entries keep call order, and a repeated levelIndex is not rejected.
    manager.Activity.push_back({levelIndex, &a});
    return a;
}

void FrameworkTest::buildSceneTable() {
    auto& table = world.create("SceneTable").addComponent<SceneDataHandler>();
    for (int i = 0; i < 8; ++i)
        table.scenesData.push_back({"Level" + std::to_string(i)});
}

} // namespace game::testing
