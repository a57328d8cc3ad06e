#include "app/run.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <cstdlib>
#include <iostream>

namespace app {

namespace {

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void setUpLog(const Options& o, const engine::Paths& paths) {
    if (o.log == "-") {
        engine::Log::setStdoutEnabled(true);
    } else {
        const std::string file = o.log.empty() ? paths.stateDir + "/karvossa.log" : o.log;
        if (!engine::Log::openFile(file))
            std::cerr << "karvossa: cannot open the log file " << file << "\n";
    }
}

} // namespace

int run(const Options& o) {
    if (!o.headless) {
        if (!hasDisplay()) {
            std::cerr << "karvossa: no display found: run with --headless, or under xvfb-run\n";
            return 2;
        }
        std::cerr << "karvossa: the windowed front end is not built yet: run with --headless\n";
        return 2;
    }

    engine::EngineConfig cfg;
    cfg.paths = engine::Paths::resolveFromProcess(o.dataDir);
    cfg.seed = o.seed;
    cfg.headless = true;
    cfg.screenWidth = o.width;
    cfg.screenHeight = o.height;
    if (!cfg.paths.createAll())
        return 1;
    setUpLog(o, cfg.paths);

    engine::Engine engine(cfg);
    engine::Log::info("karvossa " KARVOSSA_VERSION " headless, seed " + std::to_string(o.seed));

    long long frames = -1;
    if (o.frames)
        frames = *o.frames;
    else if (o.seconds)
        frames = static_cast<long long>(*o.seconds / o.frameTime + 0.5);
    for (long long i = 0; (frames < 0 || i < frames) && !engine.quitRequested(); ++i)
        engine.frame(o.frameTime);
    engine.shutdown();
    return 0;
}

} // namespace app
