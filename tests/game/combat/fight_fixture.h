// The fight fixture scene (content/scenes/FightFixture) loaded for real: the controller scene
// with the player, the HUD and the camera rig, the training dummy 1.3 m ahead of the player and
// the switched-off attacker at his right, on a ground of walkable navigation mesh. Tests play it
// frame by frame and place copies of the combat templates on it.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "game/combat/character_health.h"
#include "game/combat/combat_mechanics.h"
#include "game/combat/hit_box.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace combat_test {

class FightFixture : public ::testing::Test {
protected:
    void SetUp() override;

    engine::testing::TestWorld& w() { return *world; }
    engine::Engine& engine() { return world->engine(); }
    engine::GameObject& at(const std::string& path);

    engine::GameObject& player() { return at("Player"); }
    engine::GameObject& dummy() { return at("TrainingDummy"); }
    // The attacker, switched on.
    engine::GameObject& attacker();
    game::CharacterHealth& healthOf(engine::GameObject& g);
    engine::Animator& animatorOf(engine::GameObject& g);

    // A copy of a template ("combat/fist_enemy") standing at a point, turned by yaw degrees; it
    // has started when this returns.
    engine::GameObject& spawn(const std::string& tpl, engine::Vec3 at, float yaw = 0.0f);

    // The attack key goes down in the next frame, as a player presses it.
    void pressAttack();
    // Steps until the player's base layer is in the state (at most the given seconds).
    bool stepUntilState(engine::GameObject& g, const std::string& state, float seconds = 3.0f);
    std::string stateOf(engine::GameObject& g) { return animatorOf(g).currentStateInfo(0).name; }

    std::unique_ptr<engine::testing::TestWorld> world;
};

} // namespace combat_test
