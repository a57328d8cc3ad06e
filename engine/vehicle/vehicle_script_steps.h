// The vehicle kit's script step "driveTo" (vehicle_script_steps.cpp). It registers at start-up
// when the scene runner is built; registerVehicleScriptSteps() does it again harmlessly, for
// programs that must name it so that the linker keeps it.
#pragma once

namespace engine {

void registerVehicleScriptSteps();

} // namespace engine
