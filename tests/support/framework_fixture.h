// A controller scene built in code: the game manager with a player, the HUD with its panels
// and widgets, the fader and the activity scene table.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "game/framework/activity_manager.h"
#include "game/framework/fading.h"
#include "game/framework/game_manager.h"
#include "game/framework/scene_data_handler.h"
#include "game/framework/ui_manager.h"
#include "game/player/controller_input_manager.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace game::testing {

class FrameworkTest : public ::testing::Test {
protected:
    engine::testing::TestWorld world;
    GameManager* gm = nullptr;
    UIManager* ui = nullptr;
    engine::Animator* player = nullptr;
    ControllerInputManager* input = nullptr;
    engine::FadeGroup* controls = nullptr;
    engine::Text* reward = nullptr;

    // Builds the controller pieces; the frame after, every manager has started.
    // Objects in alsoWake (made switched off) wake together with the controller, as in a scene
    // load, so managers among them register with the game manager.
    void buildController(std::initializer_list<engine::GameObject*> alsoWake = {});
    // An activity under a level object, with its manager entry.
    Activity& addActivity(ActivityManager& manager, const std::string& name, int levelIndex);
    ActivityManager& buildLevel();
    void buildSceneTable();
};

} // namespace game::testing
