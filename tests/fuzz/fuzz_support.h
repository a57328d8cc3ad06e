// What the engine-side fuzz targets share: a quiet log, a scratch folder for the files an input
// is written to, and a fresh headless engine per input whose scenes, templates and assets come
// from a copy of the scene tests' fixtures.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "tests/engine/scene/scene_test_types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzz {

// The scratch folder of this process, made (and the fixtures copied into content/) once. It is in
// memory where the machine has /dev/shm: every input is written to files and every save syncs
// them, which on a disk would make a run a thousand times slower.
inline const std::string& scratch() {
    static const std::string dir = [] {
        std::error_code shm;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", shm) && ::access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "karvossa-fuzz-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const std::string made = ::mkdtemp(buf.data()) ? buf.data() : "/tmp/karvossa-fuzz";
        std::error_code ec;
        std::filesystem::copy(std::string(KARVOSSA_SOURCE_DIR) + "/tests/engine/scene/fixtures", made + "/content",
                              std::filesystem::copy_options::recursive, ec);
        std::filesystem::create_directories(made + "/data", ec);
        // A scene that names the input as a template (a field and a placed copy) and as an asset.
        engine::writeFileAtomic(made + "/content/scenes/fuzz_refs.scene.json",
                                std::string(R"({"objects": [
                                    {"name": "Refs", "components": [{"type": "Shop", "fields":
                                        {"RowTemplate": "template:fuzz", "Probe": "asset:fuzz"}}]},
                                    {"template": "fuzz", "name": "Copy"}]})"));
        // Warnings of millions of bad inputs would only slow the run; the history is dropped per input.
        engine::Log::setStderrEnabled(false);
        scenetest::registerTypes();
        static std::string removeAtExit = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return made;
    }();
    return dir;
}

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A headless engine on the scratch folder, reading the fixtures' content.
inline std::unique_ptr<engine::Engine> makeEngine() {
    engine::EngineConfig cfg;
    cfg.paths = engine::Paths::resolve(scratch() + "/data", {});
    cfg.paths.contentDir = scratch() + "/content";
    cfg.loadPrefs = false;
    auto e = std::make_unique<engine::Engine>(cfg);
    engine::SceneManager::of(*e).setContentDir(scratch() + "/content");
    return e;
}

// What one input leaves behind in the process, cleared before the next.
inline void resetProcessState() {
    engine::Log::clearHistory();
    scenetest::Recorder::log.clear();
    scenetest::Holder::Instance = nullptr;
}

} // namespace fuzz
