// Test support for the tests and benchmarks that need a window: makes sure an X display can be
// reached. When none can (CI has no display), it starts Xvfb on a free display number (Xvfb
// picks it) for the rest of the process and points DISPLAY at it; the server is stopped at
// exit. It needs SDL, so it is a library of its own (karvossa_virtual_display).
#pragma once

#include <string>

namespace engine::testing {

// True when a display is usable; otherwise false with the reason (no Xvfb installed, or it
// did not come up), for a test to skip with.
bool ensureDisplay(std::string& reason);

} // namespace engine::testing
