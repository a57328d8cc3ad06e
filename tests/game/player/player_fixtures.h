// Shared pieces of the player tests: ground and walls made of box colliders, a character
// with a capsule body, the player's animation graph, the motor and a ground probe, and the
// game manager whose frame list ticks the IK pieces and actions.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/framework/game_manager.h"
#include "game/player/character_controller.h"
#include "game/player/grounder.h"
#include "tests/support/test_world.h"

#include <memory>
#include <string>
#include <vector>

namespace player_test {

using World = engine::testing::TestWorld;

inline constexpr int kWaterLayer = 4;
inline constexpr int kPlayerLayer = 8;
inline constexpr int kGroundLayer = 10;
inline constexpr int maskOf(int layer) {
    return 1 << layer;
}

// A solid (or trigger) box on a layer, its centre at `center`.
engine::GameObject& makeBox(World& world, const std::string& name, engine::Vec3 center, engine::Vec3 size,
                            int layer = kGroundLayer, bool trigger = false);
// A flat ground slab whose top is at height y.
engine::GameObject& makeGround(World& world, float y = 0.0f);

std::shared_ptr<engine::AnimatorController> graph(const std::string& json);
// content/animators/player.json
std::shared_ptr<engine::AnimatorController> playerGraph();

std::shared_ptr<Qv::Grounder> makeGrounder(std::vector<engine::Vec3> offsets = {{0.0f, 0.0f, 0.0f}});

struct Character {
    engine::GameObject* root = nullptr;
    engine::Rigidbody* body = nullptr;
    engine::CapsuleCollider* capsule = nullptr;
    engine::Animator* animator = nullptr;
    Qv::CharacterController* motor = nullptr;
};

// A humanoid on the player layer standing at `at`: skeleton, capsule body, the player's graph
// and the motor, probing GroundMask = the ground layer, ForwardMask = layer 0.
Character makeCharacter(World& world, engine::Vec3 at,
                        std::shared_ptr<Qv::Grounder> grounder = makeGrounder(),
                        const std::string& name = "Player");

// A game manager whose Player is the given animator (none when null).
game::GameManager& makeGameManager(World& world, engine::Animator* player = nullptr);

} // namespace player_test
