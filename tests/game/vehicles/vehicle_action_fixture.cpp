#include "tests/game/vehicles/vehicle_action_fixture.h"

#include "engine/core/log.h"
#include "engine/loaders/loaders.h"
#include "engine/physics/collider.h"
#include "engine/scene/assets.h"
#include "engine/scene/instantiate.h"
#include "engine/ui/controls.h"
#include "engine/vehicle/ai_driver.h"

namespace vehicle_action_test {

using namespace engine;

void VehicleAction::SetUp() {
    registerEngineAssetLoaders();
    GameObject& ground = world.create("Ground");
    ground.layer = 10;
    ground.transform().setPosition({0.0f, -0.5f, 0.0f});
    ground.addComponent<BoxCollider>().setSize({2000.0f, 1.0f, 2000.0f});

    buildController();
    GameObject& hud = ui->gameObject();
    playerSlider = &world.create("PlayerSlider", &hud).addComponent<Slider>();
    ui->PlayerSlider = playerSlider;
    heatGauge = &world.create("CoolDownSlider", &hud).addComponent<Slider>();
    heatGauge->setMinValue(0.0f);
    heatGauge->setMaxValue(1.0f);
    heatGauge->setValue(0.0f);
    ui->CoolDownSlider = heatGauge;
    for (const char* name : {"PlayerControls", "ShopControls", "CarControls"})
        ui->Controls.emplace_back(&world.create(name, &hud));

    game::ActivityManager& manager = buildLevel();
    activity = &addActivity(manager, "Chase", 0);
    activity->UI = ui;
    activity->OnFailed.addListener([this] { ++failures; });
    world.step();
    manager.currentActivity = activity;

    LogCapture log;
    particles =
        Assets::of(world.engine()).get<game::CarkillParticlesScriptable>("vehicle_fx/carkill_particles");
    std::string errors;
    for (const auto& line : log.lines())
        errors += line.message + "\n";
    ASSERT_TRUE(particles) << "the shot cars' effects: " << errors;
}

GameObject& VehicleAction::car(Vec3 at, const std::string& name) {
    GameObject* g = instantiate(TemplateRef{"vehicles/" + name, {}}, at, Quat(1, 0, 0, 0));
    EXPECT_NE(g, nullptr) << name;
    if (!g)
        return world.create("missing " + name);
    if (!g->getComponent<AIDriver>())
        g->addComponent<AIDriver>();
    world.step();
    return *g;
}

GameObject& VehicleAction::box(const std::string& name, Vec3 at, Vec3 size) {
    GameObject& g = world.create(name);
    g.transform().setPosition(at);
    g.addComponent<BoxCollider>().setSize(size);
    return g;
}

int VehicleAction::effects(const std::string& name) {
    int n = 0;
    for (Transform* t : world->findObjectsOfType<Transform>())
        if (t->gameObject().name.rfind(name, 0) == 0 && !t->gameObject().pendingDestroy())
            ++n;
    return n;
}

} // namespace vehicle_action_test
