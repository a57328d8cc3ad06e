// libFuzzer target for the script reader and runner: the input is a script file, run for half a
// second of frames on the scene tests' market scene. Besides not crashing, the run ends with one
// of the documented statuses.
#include "engine/scene/script_runner.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = fuzz::scratch() + "/scripts";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/fuzz.json";
    engine::writeFileAtomic(path, fuzz::text(data, size));
    {
        auto e = fuzz::makeEngine();
        engine::HeadlessRun run;
        run.scene = "Market";
        run.script = path;
        run.frames = 30;
        const int status = engine::runHeadless(*e, run);
        if (status < 0 || status > 2)
            __builtin_trap();
        e->shutdown();
    }
    fuzz::resetProcessState();
    return 0;
}
