// Who, if anyone, drives a vehicle. The car's controller reads its inputs only from the one
// its status names: a parked or empty car ignores throttle and steering and holds itself
// on the handbrake, and an AI driver steers only while the status says so.
#pragma once

namespace engine {

enum class VehicleStatus {
    Parked = 0,             // empty, engine off
    EmptyEngineRunning = 1, // empty, engine running (a driver got out, or was shot or thrown off)
    PlayerDriving = 2,
    AIDriving = 3,
};

// "Parked", "EmptyEngineRunning", "PlayerDriving", "AIDriving".
const char* vehicleStatusName(VehicleStatus status);

} // namespace engine
