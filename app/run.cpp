#include "app/run.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/windowed_run.h"
#include "engine/scene/script_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace app {

namespace {

// False when a headless run cannot log where it was asked to: its log is what the run is for.
// A windowed run goes on and logs every line to standard error instead.
bool setUpLog(const Options& o, const engine::Paths& paths) {
    if (o.log == "-") {
        engine::Log::setStdoutEnabled(true);
        return true;
    }
    const std::string file = o.log.empty() ? paths.stateDir + "/karvossa.log" : o.log;
    if (engine::Log::openFile(file))
        return true;
    const std::string why = std::strerror(errno);
    if (o.log.empty()) {
        std::cerr << "karvossa: cannot open the log file " << file << " (" << why
                  << "); warnings and errors go to standard error only\n";
        return true;
    }
    if (o.headless) {
        std::cerr << "karvossa: cannot open the log file " << file << " (" << why << ") given with --log\n";
        return false;
    }
    std::cerr << "karvossa: cannot open the log file " << file << " (" << why
              << "); logging to standard error instead\n";
    engine::Log::setStderrLevel(engine::LogLevel::Info);
    return true;
}

} // namespace

int run(const Options& o) {
    engine::EngineConfig cfg;
    cfg.paths = engine::Paths::resolveFromProcess(o.dataDir);
    cfg.seed = o.seed;
    cfg.headless = o.headless;
    cfg.screenWidth = o.width;
    cfg.screenHeight = o.height;
    if (!cfg.paths.createAll())
        return 1;
    if (!setUpLog(o, cfg.paths))
        return 2;

    engine::Engine engine(cfg);
    engine::Log::info("karvossa " KARVOSSA_VERSION + std::string(o.headless ? " headless" : " windowed") +
                      ", seed " + std::to_string(o.seed));

    engine::HeadlessRun run;
    run.seconds = o.seconds;
    run.frames = o.frames;
    run.frameTime = o.frameTime;
    run.scene = o.scene;
    run.script = o.script;
    run.dump = o.dump;
    if (o.headless) {
        const int status = engine::runHeadless(engine, run);
        engine.shutdown();
        return status;
    }

    // A windowed run: the same frames driven by the window's clock (or a fixed frame time,
    // so that scripted and screenshot runs repeat exactly).
    engine::WindowOptions w = o.window;
    if (o.sizeGiven) {
        w.width = o.width;
        w.height = o.height;
    }
    w.seconds = o.seconds;
    w.frames = o.frames;
    if (o.frameTimeGiven || !o.script.empty())
        w.fixedFrameTime = o.frameTime;
    engine::ScriptRunner* script = nullptr;
    int status = engine::startRun(engine, run, script);
    if (status == 2)
        return status;
    const int windowStatus = engine::runWindowed(engine, w, [&] {
        return !script || engine::scriptWantsMoreFrames(*script, script->runTime());
    });
    if (windowStatus != 0)
        status = windowStatus;
    status = engine::finishRun(engine, run, script, status);
    engine.shutdown();
    return status;
}

} // namespace app
