/*
 * Loads the shooting range into a fresh world for each test and gives access to the player's guns,
 * aiming and keys. SetUp must succeed before the helpers are used, since they work on the world it
 * creates. Drawing a gun goes through the shooting controller and then waits, so a test continues
 * with a weapon that is ready.
 */
#include "tests/game/combat/range_fixture.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/loaders/loaders.h"
#include "engine/scene/scene_manager.h"

namespace combat_test {

using namespace engine;

void RangeFixture::SetUp() {
    registerEngineAssetLoaders();
    world = std::make_unique<engine::testing::TestWorld>();
    LogCapture log;
    auto op = SceneManager::of(engine()).loadScene("ShootingRange");
    ASSERT_FALSE(op->failed()) << op->error();
    w().stepSeconds(1.0f);
    // A failed ASSERT here ends SetUp, and the test body is then skipped instead of running on
    // half a scene.
    ASSERT_NE(engine().findScene("Controller"), nullptr);
    for (const auto& line : log.lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.message;
    ASSERT_NE(engine().findByPath("Player"), nullptr);
}

GameObject& RangeFixture::at(const std::string& path) {
    GameObject* g = engine().findByPath(path);
    EXPECT_NE(g, nullptr) << path;
    return g ? *g : engine().createObject("missing " + path);
}

game::Shooting& RangeFixture::shooting() {
    auto* s = player().getComponent<game::Shooting>();
    EXPECT_NE(s, nullptr);
    return *s;
}

Animator& RangeFixture::playerAnimator() {
    return *player().getComponent<Animator>();
}

game::Pistol& RangeFixture::pistol() {
    // Found by its full path down to the right hand, so renaming or moving a bone in between
    // breaks this lookup.
    auto* p = at("Player/Body/Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand/Pistol")
                  .getComponent<game::Pistol>();
    EXPECT_NE(p, nullptr);
    return *p;
}

game::Rifle& RangeFixture::rifle() {
    auto* r = at("Player/Body/Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand/Rifle")
                  .getComponent<game::Rifle>();
    EXPECT_NE(r, nullptr);
    return *r;
}

void RangeFixture::drawGun(int slot) {
    shooting().GunChange(slot);
    // Slot 1 is the pistol; any other number waits for the rifle.
    game::Weapon& gun = slot == 1 ? static_cast<game::Weapon&>(pistol()) : rifle();
    ASSERT_TRUE(stepUntil([&] { return gun.isActiveAndEnabled() && gun.AimIKSet; })) << "slot " << slot;
}

void RangeFixture::press(int key, float hold) {
    Input::system().pressScriptedKey(key, hold);
}

int RangeFixture::countNamed(const std::string& name) {
    int n = 0;
    engine().forEachObject(true, [&](GameObject& g) {
        if (g.name == name)
            ++n;
        // Returning true keeps the walk going, so duplicates are counted too.
        return true;
    });
    return n;
}

} // namespace combat_test
