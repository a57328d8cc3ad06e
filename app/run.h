// Running the game: a headless loop of fixed frame times, or the windowed front end.
#pragma once

#include "app/options.h"

namespace app {

// Returns the process exit status.
int run(const Options& options);

} // namespace app
