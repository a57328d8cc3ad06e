// The shooting range (content/scenes/ShootingRange) loaded for real: the controller scene with
// the player and his guns, the HUD and the camera rig; the training dummy 8 m ahead, a hatchback
// and a wall beyond. Tests draw guns through the shooting controller and press F and R as a
// player does.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "game/combat/pistol.h"
#include "game/combat/rifle.h"
#include "game/combat/shooting.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace combat_test {

class RangeFixture : public ::testing::Test {
protected:
    void SetUp() override;

    engine::testing::TestWorld& w() { return *world; }
    engine::Engine& engine() { return world->engine(); }
    engine::GameObject& at(const std::string& path);

    engine::GameObject& player() { return at("Player"); }
    game::Shooting& shooting();
    engine::Animator& playerAnimator();
    game::Pistol& pistol();
    game::Rifle& rifle();

    // Chooses the slot and steps until that gun has drawn and its aim has blended in.
    void drawGun(int slot);
    // Steps until the condition holds, at most the given seconds; true when it held.
    template <class F>
    bool stepUntil(F&& done, float seconds = 3.0f) {
        const int frames = static_cast<int>(seconds * 60.0f);
        for (int i = 0; i < frames && !done(); ++i)
            w().step();
        return done();
    }
    // A key press seen in the next frame, let go after `hold` seconds (0: the frame after).
    void press(int key, float hold = 0.0f);
    // How many objects with this name the loaded scenes hold.
    int countNamed(const std::string& name);

    std::unique_ptr<engine::testing::TestWorld> world;
};

} // namespace combat_test
