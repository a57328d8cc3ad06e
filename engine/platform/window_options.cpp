/*
 * Turns the window's command-line options into fields of WindowOptions and supplies their help
 * text. The parser handles one option per call, so the caller loops over the arguments and offers
 * each one.
 */
#include "engine/platform/window_options.h"

#include <cmath>
#include <cstdlib>

namespace engine {

bool parseWindowOption(const std::vector<std::string>& args, std::size_t& i, WindowOptions& out,
                       std::string& error) {
    // True means the option was recognised, even if its value was bad, so the caller must also
    // look at error. For {"--at", "2.5"} with i = 0, i ends at 1 and screenshotAt is 2.5.
    const std::string& a = args[i];
    if (a == "-f" || a == "--fullscreen") {
        out.mode = WindowMode::Fullscreen;
        return true;
    }
    if (a == "-w" || a == "--windowed") {
        out.mode = WindowMode::Windowed;
        return true;
    }
    if (a == "--screenshot") {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = "--screenshot needs a PNG file name";
            return true;
        }
        out.screenshot = args[++i];
        return true;
    }
    if (a == "--at") {
        if (i + 1 >= args.size()) {
            error = "--at needs seconds of run time, 0 or more";
            return true;
        }
        const std::string& v = args[++i];
        char* end = nullptr;
        const double s = std::strtod(v.c_str(), &end);
        // The whole text must be a number: "2s" stops at the s and is refused. strtod also accepts
        // "inf" and "nan", hence the isfinite test.
        if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(s) || s < 0.0) {
            error = "--at needs seconds of run time, 0 or more";
            return true;
        }
        out.screenshotAt = s;
        return true;
    }
    // Nothing was changed, so the caller can try the argument as another kind of option.
    return false;
}

std::string windowOptionsUsage() {
    return "  -f, --fullscreen       open fullscreen (remembered; F11 toggles)\n"
           "  -w, --windowed         open in a window (remembered)\n"
           "  --screenshot FILE      render the frame at --at seconds to a PNG file and exit\n"
           "  --at S                 run time of the screenshot, seconds (default 0)\n";
}

} // namespace engine
