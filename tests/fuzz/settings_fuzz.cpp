// libFuzzer target for the settings files: the input is the player's settings.json and the
// content's settings.json. Besides not crashing, settings that read are written and read back
// the same, and a file kept aside is the input itself.
#include "engine/core/settings.h"
#include "engine/platform/player_settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::text(data, size);
    engine::PlayerSettings read;
    if (engine::PlayerSettings::fromJson(input, "fuzz", read)) {
        engine::PlayerSettings again;
        if (!engine::PlayerSettings::fromJson(read.toJson(), "again", again) || !(again == read))
            __builtin_trap();
    }

    const std::string dir = fuzz::scratch() + "/config";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    engine::writeFileAtomic(dir + "/settings.json", input);
    const engine::PlayerSettings loaded = engine::PlayerSettings::load(dir);
    if (!(loaded == read))
        __builtin_trap();
    if (auto aside = engine::readTextFile(dir + "/settings.json.bad"); aside && *aside != input)
        __builtin_trap();

    engine::ProjectSettings project;
    project.loadFromText(input, "fuzz");
    fuzz::resetProcessState();
    return 0;
}
