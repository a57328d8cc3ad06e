// The controller scene's cut-scene and dialogue pieces built in code on top of the framework
// fixture: the camera rig with its brain, the cut-scene manager with a skip and a pause button,
// the dialogue manager with its box, and the player's cut-scene handler, look-at IK and body.
#pragma once

#include "engine/anim/animator.h"
#include "engine/camera/camera_brain.h"
#include "engine/ik/look_at_ik.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/cameras/camera_manager.h"
#include "game/cameras/dialogue_manager.h"
#include "game/cameras/timeline_handler.h"
#include "game/cameras/timeline_manager.h"
#include "tests/support/framework_fixture.h"

#include <memory>
#include <string>

namespace game::testing {

class CutsceneTest : public FrameworkTest {
protected:
    CameraManager* rig = nullptr;
    engine::CameraBrain* brain = nullptr;
    TimelineManager* timelines = nullptr;
    DialogueManager* dialogues = nullptr;
    engine::Button* skip = nullptr;
    engine::GameObject* pause = nullptr;
    TimelineHandler* playerHandler = nullptr;
    engine::LookAtIK* lookAt = nullptr;
    engine::GameObject* body = nullptr;
    engine::Text* name = nullptr;
    engine::Text* line = nullptr;

    // Builds the controller with everything above; objects in alsoWake wake with it.
    void buildCutsceneController(std::initializer_list<engine::GameObject*> alsoWake = {});
    // The humanoid graph of the content.
    static std::shared_ptr<engine::AnimatorController> humanoidGraph();
};

} // namespace game::testing
