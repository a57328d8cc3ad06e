// A yard with the controller pieces (game manager, HUD with its player slider, heat gauge and
// three control groups, a level with a running activity) and the vehicle templates to shoot at.
#pragma once

#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "game/framework/activity.h"
#include "game/vehicles/carkill_particles_scriptable.h"
#include "tests/support/framework_fixture.h"

#include <string>

namespace engine {
class Slider;
}

namespace vehicle_action_test {

class VehicleAction : public game::testing::FrameworkTest {
protected:
    void SetUp() override;

    // A copy of content/templates/vehicles/NAME standing at a point, driven by an AI driver,
    // started when this returns.
    engine::GameObject& car(engine::Vec3 at, const std::string& name = "saloon");
    // A static box on the default layer.
    engine::GameObject& box(const std::string& name, engine::Vec3 at, engine::Vec3 size);
    // Steps frames until the seconds of game time have passed.
    void run(float seconds) { world.stepSeconds(seconds); }
    // Live effects whose object name starts with this ("CarSmoke", "CarExplosion").
    int effects(const std::string& name);

    engine::AssetRef<game::CarkillParticlesScriptable> particles;
    engine::Slider* playerSlider = nullptr;
    engine::Slider* heatGauge = nullptr;
    game::Activity* activity = nullptr;
    int failures = 0;
};

} // namespace vehicle_action_test
