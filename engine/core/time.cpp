/*
 * Static getters that read the clock state of whichever engine is current at the moment of the
 * call and narrow its double clocks to float; nothing is cached here.
 */
#include "engine/core/time.h"

#include "engine/core/engine.h"

namespace engine {

static TimeState& ts() { return Engine::current().time(); }

float Time::time() { return static_cast<float>(ts().time); }
float Time::deltaTime() { return ts().deltaTime; }
float Time::unscaledDeltaTime() { return ts().unscaledDeltaTime; }
float Time::unscaledTime() { return static_cast<float>(ts().unscaledTime); }
float Time::fixedDeltaTime() { return ts().fixedDeltaTime; }
float Time::fixedTime() { return static_cast<float>(ts().fixedTime); }
float Time::timeScale() { return ts().timeScale; }
// NaN is the one value that is unequal to itself, so NaN and negative scales are both stored as 0.
void Time::setTimeScale(float scale) { ts().timeScale = scale < 0.0f || !(scale == scale) ? 0.0f : scale; }
float Time::realtimeSinceStartup() { return static_cast<float>(ts().realtime); }
std::uint64_t Time::frameCount() { return ts().frameCount; }
bool Time::inFixedTimeStep() { return ts().inFixedStep; }

} // namespace engine
