// The karvossa executable: reads the command line, picks the platform and runs the loop.
#include "app/options.h"
#include "app/run.h"
#include "engine/core/files.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A write past the file-size limit fails like one on a full disk, instead of ending the game.
    engine::ignoreFileSizeLimitSignal();
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Options options;
    if (auto error = app::parseOptions(args, options)) {
        std::cerr << "karvossa: " << *error << "\n" << app::usage();
        return 2;
    }
    if (options.help) {
        std::cout << app::usage();
        return 0;
    }
    if (options.version) {
        std::cout << "karvossa " << KARVOSSA_VERSION << "\n";
        return 0;
    }
    return app::run(options);
}
