// The script steps of input and the interface: "click", "drag", "axis", "button", "key" and
// the expectation "text". They register at start-up when the scene runner is built;
// registerInputScriptSteps() does it again harmlessly, for programs that must name it.
#pragma once

namespace engine {

void registerInputScriptSteps();

} // namespace engine
