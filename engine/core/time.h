// Game time of the running engine. Inside fixedUpdate() and the routines resumed by a fixed
// step, deltaTime() is the fixed step; everywhere else it is the scaled frame delta.
#pragma once

#include <cstdint>

namespace engine {

struct TimeState {
    double time = 0;          // scaled game time
    double unscaledTime = 0;
    double fixedTime = 0;
    double realtime = 0;      // real seconds since start (wall clock in windowed runs)
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    std::uint64_t frameCount = 0;
    std::uint64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    static float time();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float unscaledTime();
    static float fixedDeltaTime();
    static float fixedTime();
    static float timeScale();
    static void setTimeScale(float scale);
    static float realtimeSinceStartup();
    static std::uint64_t frameCount();
    static bool inFixedTimeStep();
};

} // namespace engine
