// libFuzzer target for the preference store: the input is prefs.json. Besides not crashing, what
// loads is saved and loads back the same (so no value the store holds can make the next start
// drop anything), and the store only ever holds finite floats.
#include "engine/core/prefs.h"
#include "tests/fuzz/fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = fuzz::scratch() + "/prefs";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    const std::string path = dir + "/prefs.json";
    engine::writeFileAtomic(path, fuzz::text(data, size));

    engine::PrefStore first;
    first.load(path);
    for (const auto& [key, value] : first.values())
        if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f))
            __builtin_trap();
    if (!first.save())
        __builtin_trap();
    engine::PrefStore second;
    second.load(path);
    if (second.values() != first.values())
        __builtin_trap();
    fuzz::resetProcessState();
    return 0;
}
