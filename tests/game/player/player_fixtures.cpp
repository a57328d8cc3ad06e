/*
 * Builds the scenes that the player tests share: boxes and ground, animator graphs, ground probes,
 * a complete player character and a game manager. Objects are created in the caller's World, and
 * the references and pointers handed back are valid while it keeps them. The builders do not step
 * the world, so a test can still change fields before the components start.
 */
#include "tests/game/player/player_fixtures.h"

#include "engine/anim/animator_controller.h"
#include "engine/anim/humanoid.h"

#include "game/player/state_callbacks.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace player_test {

using namespace engine;

// Registrations run from static initialisers; naming the classes keeps their object files
// (those only graphs and scene files name) in the test program. External, so that the
// optimiser keeps the references.
extern const std::type_info* const kPlayerLinkedTypes[];
// A const array at namespace scope has internal linkage by default; the extern declaration before
// it is what makes this one external.
const std::type_info* const kPlayerLinkedTypes[] = {
    &typeid(game::m_AnimatorExitBool), &typeid(game::m_AnimatorSetBool), &typeid(game::m_AnimatorBool_Range),
    &typeid(game::m_Animator_Force), &typeid(Qv::Grounder)};

// The size goes on the collider and the object is not scaled, so the box spans center ± size / 2.
GameObject& makeBox(World& world, const std::string& name, Vec3 center, Vec3 size, int layer, bool trigger) {
    GameObject& g = world.create(name);
    g.layer = layer;
    g.transform().setPosition(center);
    auto& box = g.addComponent<BoxCollider>();
    box.setSize(size);
    box.setIsTrigger(trigger);
    return g;
}

GameObject& makeGround(World& world, float y) {
    // The slab is 1 m thick and centred half a metre below y, which puts its top surface exactly
    // at y.
    return makeBox(world, "Ground", {0.0f, y - 0.5f, 0.0f}, {400.0f, 1.0f, 400.0f});
}

std::shared_ptr<AnimatorController> graph(const std::string& json) {
    std::string error;
    auto g = parseAnimatorController(json, "test", "test.json", error);
    if (!g)
        ADD_FAILURE() << error;
    return g;
}

std::shared_ptr<AnimatorController> playerGraph() {
    std::string error;
    auto g = loadAnimatorController("player", error);
    if (!g)
        ADD_FAILURE() << error;
    return g;
}

std::shared_ptr<Qv::Grounder> makeGrounder(std::vector<Vec3> offsets) {
    auto g = std::make_shared<Qv::Grounder>();
    g->GroundCheckOffset = std::move(offsets);
    return g;
}

Character makeCharacter(World& world, Vec3 at, std::shared_ptr<Qv::Grounder> grounder,
                        const std::string& name) {
    Character c;
    c.root = &world.create(name);
    c.root->tag = "Player";
    c.root->layer = kPlayerLayer;
    c.root->transform().setPosition(at);
    // The bones are created before the Animator is added, so it finds them under its object.
    buildHumanoidSkeleton(*c.root);
    c.body = &c.root->addComponent<Rigidbody>();
    c.capsule = &c.root->addComponent<CapsuleCollider>();
    c.capsule->setRadius(0.3f);
    c.capsule->setHeight(1.8f);
    // The capsule's lower end is at 0.95 - 1.8 / 2 = 0.05 m above the feet.
    c.capsule->setCenter({0.0f, 0.95f, 0.0f});
    c.animator = &c.root->addComponent<Animator>();
    c.animator->setController(playerGraph());
    c.motor = &c.root->addComponent<Qv::CharacterController>();
    c.motor->m_Grounder.path = "test";
    // The probe set is put in directly instead of being loaded by its path. A null one is passed
    // on as it is, which a test uses to get a motor without probes.
    c.motor->m_Grounder.ptr = std::move(grounder);
    c.motor->GroundMask = maskOf(kGroundLayer);
    c.motor->ForwardMask = maskOf(0);
    c.motor->ForwarCastHeight = 0.5f;
    c.motor->ForwarCastDistance = 0.5f;
    return c;
}

game::GameManager& makeGameManager(World& world, Animator* player) {
    GameObject& g = world.create("GameManager");
    auto& gm = g.addComponent<game::GameManager>();
    gm.Player = player;
    return gm;
}

} // namespace player_test
