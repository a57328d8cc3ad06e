// The script steps of input and the interface: "click", "drag", "axis", "button", "key",
// "hold" and the expectation "text". Clicks and drags press where a player's finger would: the
// element's on-screen point, through the interface's own hit test. They register at start-up
// when the scene runner is built; registerInputScriptSteps() does it again harmlessly, for
// programs that must name it.
#pragma once

namespace engine {

void registerInputScriptSteps();

} // namespace engine
