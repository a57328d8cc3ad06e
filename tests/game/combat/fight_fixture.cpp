#include "tests/game/combat/fight_fixture.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/loaders/loaders.h"
#include "engine/scene/instantiate.h"
#include "engine/scene/scene_manager.h"

namespace combat_test {

using namespace engine;

void FightFixture::SetUp() {
    registerEngineAssetLoaders();
    world = std::make_unique<engine::testing::TestWorld>();
    // Opened before the load, so an error logged while loading or in the first second of play
    // fails the test.
    LogCapture log;
    auto op = SceneManager::of(engine()).loadScene("FightFixture");
    ASSERT_FALSE(op->failed()) << op->error();
    // The controller scene comes in and activity 0 places the player.
    w().stepSeconds(1.0f);
    ASSERT_NE(engine().findScene("Controller"), nullptr);
    for (const auto& line : log.lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.message;
    ASSERT_NE(engine().findByPath("Player"), nullptr);
}

GameObject& FightFixture::at(const std::string& path) {
    GameObject* g = engine().findByPath(path);
    EXPECT_NE(g, nullptr) << path;
    return g ? *g : engine().createObject("missing " + path);
}

GameObject& FightFixture::attacker() {
    GameObject& a = at("Attacker");
    // Only the call that switches him on costs a frame; later calls return him without moving
    // time.
    if (!a.activeSelf()) {
        a.setActive(true);
        w().step();
    }
    return a;
}

game::CharacterHealth& FightFixture::healthOf(GameObject& g) {
    auto* h = g.getComponent<game::CharacterHealth>();
    EXPECT_NE(h, nullptr) << g.path();
    return *h;
}

Animator& FightFixture::animatorOf(GameObject& g) {
    auto* a = g.getComponent<Animator>();
    EXPECT_NE(a, nullptr) << g.path();
    return *a;
}

GameObject& FightFixture::spawn(const std::string& tpl, Vec3 at, float yaw) {
    GameObject* g = instantiate(TemplateRef{tpl, {}}, at, euler(0.0f, yaw, 0.0f));
    EXPECT_NE(g, nullptr) << tpl;
    if (!g)
        return engine().createObject("missing " + tpl);
    w().step();
    return *g;
}

void FightFixture::pressAttack() {
    Input::system().pressScriptedKey(keys::E, 0.0f);
    w().step();
}

bool FightFixture::stepUntilState(GameObject& g, const std::string& state, float seconds) {
    // Counts 60 frames to the second, so 0.5 s allows 30. The state is read before each step, so
    // one already reached costs no time, and once more after the last.
    const int frames = static_cast<int>(seconds * 60.0f);
    for (int i = 0; i < frames; ++i) {
        if (stateOf(g) == state)
            return true;
        w().step();
    }
    return stateOf(g) == state;
}

} // namespace combat_test
