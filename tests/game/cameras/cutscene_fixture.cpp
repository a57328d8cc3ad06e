#include "tests/game/cameras/cutscene_fixture.h"

#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"
#include "engine/camera/camera.h"
#include "engine/scene/assets.h"
#include "engine/ui/fade_group.h"

#include <gtest/gtest.h>

namespace game::testing {

using namespace engine;

// The humanoid clips with the actions' layer: a base layer that idles and the actions the
// content's characters play (the content's own graphs also name the combat folder's attack
// callbacks, which live above this one).
std::shared_ptr<AnimatorController> CutsceneTest::humanoidGraph() {
    const char* json = R"({
      "clipLibraries": ["humanoid"],
      "parameters": [{"name": "Action", "type": "bool"}],
      "layers": [
        {"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle", "clip": "Idle"}]},
        {"name": "UpperBody", "weight": 1, "states": [{"name": "Empty"}]},
        {"name": "Actions", "weight": 1, "defaultState": "None",
         "states": [{"name": "None"}, {"name": "Wait", "clip": "Wait"}, {"name": "Talk", "clip": "Talk"}]}
      ]
    })";
    std::string error;
    auto g = parseAnimatorController(json, "cut-scene test", "test.json", error, contentPath("animators"));
    if (!g)
        ADD_FAILURE() << error;
    return g;
}

void CutsceneTest::buildCutsceneController(std::initializer_list<GameObject*> alsoWake) {
    auto& rigObj = world.create("CameraRig");
    rigObj.setActive(false);
    rig = &rigObj.addComponent<CameraManager>();
    auto& cam = world.create("MainCamera");
    cam.addComponent<Camera>();
    brain = &cam.addComponent<CameraBrain>();
    brain->updateMethod = CameraUpdateMethod::PhysicsStep;
    rig->CameraBrain = brain;

    auto& managers = world.create("Cutscenes");
    managers.setActive(false);
    timelines = &managers.addComponent<TimelineManager>();
    dialogues = &managers.addComponent<DialogueManager>();

    auto& hud = world.create("CutsceneHud");
    skip = &world.create("Skip", &hud).addComponent<Button>();
    timelines->SkipButton = skip;
    pause = &world.create("Pause", &hud);
    timelines->PauseButton = pause;
    auto& box = world.create("DialogueBox", &hud);
    box.setActive(false); // the tweens are made from their fields when the box wakes
    box.addComponent<FadeGroup>();
    for (const char* id : {"IsOpen", "IsClose"}) {
        auto& t = box.addComponent<TweenAnimation>();
        t.id = id;
        t.animationType = TweenAnimationType::Fade;
        t.endValueFloat = std::string(id) == "IsOpen" ? 1.0f : 0.0f;
        t.duration = 0.25f;
        t.autoPlay = false;
        t.autoKill = false;
    }
    box.setActive(true);
    dialogues->DialogueBox = box.getComponent<TweenAnimation>();
    name = &world.create("Name", &box).addComponent<Text>();
    line = &world.create("Line", &box).addComponent<Text>();
    dialogues->nameText = name;
    dialogues->dialogueText = line;

    buildController({&rigObj, &managers});
    for (GameObject* g : alsoWake)
        g->setActive(true);
    // The player as the game has it: a skeleton under its body, its own graph, a cut-scene
    // handler whose model is its own animator, and a look-at IK.
    GameObject& p = player->gameObject();
    body = &world.create("Body", &p);
    buildHumanoidSkeleton(*body);
    player->setController(humanoidGraph());
    gm->PlayerMesh = body;
    lookAt = &p.addComponent<LookAtIK>();
    playerHandler = &p.addComponent<TimelineHandler>();
    playerHandler->m_Character = player;
    // The init list ran when the game manager started, before the handler was there.
    timelines->Init();
    world.step();
}

} // namespace game::testing
