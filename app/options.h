// The command line of the karvossa executable.
#pragma once

#include "engine/platform/window_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<double> seconds;
    std::optional<long long> frames;
    float frameTime = 1.0f / 60.0f;
    std::uint64_t seed = 1;
    std::string dataDir;
    std::string log; // "-" for stdout, else a file; empty: the state directory's karvossa.log
    std::string scene;
    std::string script;
    std::string dump;
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;
    bool frameTimeGiven = false;
    engine::WindowOptions window; // -f/--fullscreen, -w/--windowed, --screenshot FILE, --at S
};

// Returns an error message for a malformed command line.
std::optional<std::string> parseOptions(const std::vector<std::string>& args, Options& out);
std::string usage();

} // namespace app
