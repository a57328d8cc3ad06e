#include "app/run.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/script_runner.h"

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

    engine::HeadlessRun run;
    run.seconds = o.seconds;
    run.frames = o.frames;
    run.frameTime = o.frameTime;
    run.scene = o.scene;
    run.script = o.script;
    run.dump = o.dump;
    const int status = engine::runHeadless(engine, run);
    engine.shutdown();
    return status;
}

} // namespace app
