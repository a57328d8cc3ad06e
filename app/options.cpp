/*
 * Turns the command line into an Options value in one left-to-right pass, and holds the help text.
 * parseOptions matches each argument against the known names, takes the following argument where
 * an option needs one, and checks it before storing it. Names it doesn't know go to the engine's
 * window option parser. The first bad argument ends the pass with a message, which main prints
 * above the usage text before exiting with 2.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>

namespace app {

namespace {
// Succeeds only if the whole string is one number, so "1.5" fails for an integer type: from_chars
// stops at the point, short of the end. On failure out may already hold the leading digits, so
// callers parse into a local first.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        try {
            std::size_t used = 0;
            const double v = std::stod(s, &used);
            // stod accepts "inf" and "nan" and stops quietly at trailing text; both are refused
            // here. It throws on text without a number or out of range, hence the catch.
            if (used != s.size() || !std::isfinite(v))
                return false;
            out = static_cast<T>(v);
            return true;
        } catch (...) {
            return false;
        }
    } else {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
}
} // namespace

// The defaults quoted here repeat the initialisers in Options, so change both together.
std::string usage() {
    return "usage: karvossa [options]\n"
           "  --help                 show this help and exit\n"
           "  --version              show the version and exit\n"
           "  --headless             run without a window, sound or GPU\n"
           "  --seconds S            headless run length in seconds of run time\n"
           "  --frames N             headless run length in frames\n"
           "  --frame-time T         seconds per headless frame (default 1/60)\n"
           "  --seed N               seed of the run's randomness (default 1)\n"
           "  --data-dir DIR         keep game state, settings, log and caches in DIR\n"
           "                         (also KARVOSSA_DATA_DIR)\n"
           "  --log FILE|-           write log lines to FILE, or to stdout with -\n"
           "  --scene NAME           start in this scene (default: build index 0)\n"
           "  --script FILE          run the steps of a script file (headless runs)\n"
           "  --dump FILE            write the loaded scenes as JSON at the end of the run\n"
           "  -s, --size WxH         screen size (default 1280x720)\n" +
           engine::windowOptionsUsage();
}

std::optional<std::string> parseOptions(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, and moves i past it so the loop doesn't
        // read it as an option: "--log --headless" logs to a file named "--headless".
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !parseNumber(v, s) || s < 0)
                return "--seconds needs a number of seconds, 0 or more";
            o.seconds = s;
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(v) || !parseNumber(v, n) || n < 0)
                return "--frames needs a whole number of frames, 0 or more";
            o.frames = n;
        } else if (a == "--frame-time") {
            float t = 0;
            // Tested after narrowing to float, so 1e-60, which becomes 0, is refused as well.
            if (!value(v) || !parseNumber(v, t) || !(t > 0.0f) || t > 1.0f)
                return "--frame-time needs seconds per frame, above 0 and at most 1";
            o.frameTime = t;
            o.frameTimeGiven = true;
        } else if (a == "--seed") {
            std::uint64_t s = 0;
            if (!value(v) || !parseNumber(v, s))
                return "--seed needs a whole number";
            o.seed = s;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir) || o.dataDir.empty())
                return "--data-dir needs a directory";
        } else if (a == "--log") {
            // An empty name is refused because run() reads an empty log as "not given" and picks
            // the default file.
            if (!value(o.log) || o.log.empty())
                return "--log needs a file name, or - for stdout";
        } else if (a == "--scene") {
            if (!value(o.scene) || o.scene.empty())
                return "--scene needs a scene name";
        } else if (a == "--script") {
            if (!value(o.script) || o.script.empty())
                return "--script needs a file";
        } else if (a == "--dump") {
            if (!value(o.dump) || o.dump.empty())
                return "--dump needs a file";
        } else if (a == "--size" || a == "-s") {
            if (!value(v))
                return "--size needs WIDTHxHEIGHT";
            const auto x = v.find('x');
            int w = 0, h = 0;
            // "1280x720" splits at index 4 into "1280" and "720"; "1280x720x2" fails because
            // "720x2" isn't a number.
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) ||
                w < 320 || h < 240 || w > 16384 || h > 16384)
                return "--size needs WIDTHxHEIGHT, at least 320x240";
            o.width = w;
            o.height = h;
            o.sizeGiven = true;
        } else if (std::string e; engine::parseWindowOption(args, i, o.window, e)) {
            if (!e.empty())
                return e;
        } else {
            return "unknown option " + a;
        }
    }
    // A repeated option keeps its last value.
    return std::nullopt;
}

} // namespace app
