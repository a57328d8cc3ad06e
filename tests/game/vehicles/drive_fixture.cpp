/*
 * Loads the driving scene into a fresh world for each case and gives the cases short helpers to
 * place the player, press the drive button, work the throttle and read the HUD and camera. SetUp
 * must run first, as the helpers look up their objects in the loaded scene each time they are
 * called. Input goes through the scripted axes, which hold their value until changed, and a helper
 * that changes something also steps the world so the effect can be seen, except throttle(), which
 * leaves the stepping to the caller.
 */
#include "tests/game/vehicles/drive_fixture.h"

#include "engine/camera/camera_brain.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/loaders/loaders.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/controls.h"
#include "engine/ui/fade_group.h"
#include "engine/ui/graphic.h"
#include "engine/vehicle/car_controller.h"
#include "game/framework/fading.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"

#include <cmath>

namespace vehicles_test {

using namespace engine;

void DriveFixture::SetUp() {
    registerEngineAssetLoaders();
    world = std::make_unique<engine::testing::TestWorld>();
    LogCapture log;
    auto op = SceneManager::of(engine()).loadScene("DriveFixture");
    ASSERT_FALSE(op->failed()) << op->error();
    // The controller scene comes in, activity 0 places the player and the HUD fades in; until
    // the fade is over its panel takes the touches (and the keys' button shortcuts).
    w().stepSeconds(1.5f);
    // Waits at most 600 steps. The fader is looked up anew on each one, and a missing, hidden or
    // no longer blocking one ends the wait.
    for (int i = 0; i < 600; ++i) {
        game::Fading* fading = game::Fading::Instance();
        const FadeGroup* fader = fading ? fading->Fader.get() : nullptr;
        if (!fader || !fader->gameObject().activeInHierarchy() || !fader->blocksRaycasts)
            break;
        w().step();
    }
    ASSERT_NE(engine().findScene("Controller"), nullptr);
    for (const auto& line : log.lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.message;
    ASSERT_NE(engine().findByPath("Player"), nullptr);
    ASSERT_NE(engine().findObjectOfType<game::VehicleEntry>(), nullptr);
}

// The input system is reached without going through the world, so an axis left pressed could still
// be held in the next case.
void DriveFixture::TearDown() {
    Input::system().setScriptedAxis("Vertical", 0.0f);
    Input::system().setScriptedAxis("Horizontal", 0.0f);
}

GameObject& DriveFixture::at(const std::string& path) {
    GameObject* g = engine().findByPath(path);
    EXPECT_NE(g, nullptr) << path;
    return g ? *g : engine().createObject("missing " + path);
}

CarController& DriveFixture::car(GameObject& vehicle) {
    auto* c = vehicle.getComponent<CarController>();
    EXPECT_NE(c, nullptr) << vehicle.path();
    return *c;
}

game::VehicleEntry& DriveFixture::entry() {
    return *engine().findObjectOfType<game::VehicleEntry>();
}

game::GameManager& DriveFixture::gm() {
    return *game::GameManager::Instance();
}

game::UIManager& DriveFixture::ui() {
    return *game::UIManager::Instance();
}

// The velocity is cleared so that earlier motion does not carry the player off the spot, and the
// short wait lets him settle.
void DriveFixture::standAt(Vec3 position) {
    player().transform().setPosition(position);
    if (auto* rb = player().getComponent<Rigidbody>())
        rb->setVelocity(Vec3(0.0f));
    w().stepSeconds(0.2f);
}

// Presses the button directly, without a touch, so it checks first that the player could see it. A
// failed check ends only this helper; the calling test runs on.
void DriveFixture::pressDrive() {
    GameObject* button = ui().DriveBtn.get();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->activeInHierarchy()) << "the drive button is not on the screen";
    button->getComponent<Button>()->press();
    w().step();
}

bool DriveFixture::driveButtonShown() {
    GameObject* button = ui().DriveBtn.get();
    return button && button->activeInHierarchy();
}

std::string DriveFixture::driveLabel() {
    return at("HUD/Controls/DriveBtn/Label").getComponent<Text>()->text;
}

// Gives "none" when there is no brain or no live camera, so that a case can compare names without
// a null check.
std::string DriveFixture::liveCamera() {
    auto* brain = at("MainCamera").getComponent<CameraBrain>();
    VirtualCamera* live = brain ? brain->activeVirtualCamera() : nullptr;
    return live ? live->gameObject().name : "none";
}

void DriveFixture::throttle(float value) {
    Input::system().setScriptedAxis("Vertical", value);
}

void DriveFixture::brakeToAStop() {
    CarController* c = entry().vehicle();
    ASSERT_NE(c, nullptr);
    // Chosen once from the motion at the start: at 8 m/s the key is -1, at -3 m/s it is 1.
    throttle(c->speed() > 0.0f ? -1.0f : 1.0f); // the brake is the key against the motion
    // Stops below 0.3 m/s in either direction, before the held key can set the car off the other
    // way, and gives up after 600 steps.
    for (int i = 0; i < 600 && std::abs(c->speed()) > 0.3f; ++i)
        w().step();
    throttle(0.0f);
    // The key is up by now; the car must still be at rest half a second later.
    w().stepSeconds(0.5f);
    ASSERT_LT(std::abs(c->speed()), 0.3f);
}

} // namespace vehicles_test
