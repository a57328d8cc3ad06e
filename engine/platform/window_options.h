// What a windowed run is asked for on the command line: the window size and mode, a
// screenshot at a run time, and how long the run goes on.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class WindowMode { Remembered, Fullscreen, Windowed };

struct WindowOptions {
    std::string title = "Karvossa";
    // The window's size when given (-s/--size); otherwise the size remembered in settings.json.
    std::optional<int> width;
    std::optional<int> height;
    WindowMode mode = WindowMode::Remembered; // -f/--fullscreen, -w/--windowed
    bool vsync = true;
    bool hidden = false; // tests and benchmarks draw without showing the window
    bool sound = true;   // false keeps the null device (tests)

    // --screenshot FILE --at S: the frame at S seconds of run time goes to FILE, then the run ends.
    std::string screenshot;
    double screenshotAt = 0.0;

    // Run length, as in headless runs; unset runs until the window closes or the game quits.
    std::optional<double> seconds;
    std::optional<long long> frames;
    // Above 0: every frame covers this many seconds instead of the wall-clock time, so that
    // scripted and screenshot runs repeat exactly.
    float fixedFrameTime = 0.0f;
};

// Reads one window option at args[i] (advancing i past its value). Returns true when the
// option was one of -f/--fullscreen, -w/--windowed, --screenshot FILE, --at S; error is set
// when its value is missing or malformed.
bool parseWindowOption(const std::vector<std::string>& args, std::size_t& i, WindowOptions& out,
                       std::string& error);
std::string windowOptionsUsage();

} // namespace engine
