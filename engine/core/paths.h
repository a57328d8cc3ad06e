// Where the game keeps its files, following the XDG base directories:
// game state in the data directory, our player settings in the config directory, the log
// in the state directory and caches (baked navigation meshes) in the cache directory.
// One override (--data-dir or KARVOSSA_DATA_DIR) puts all four in one folder;
// KARVOSSA_CACHE_DIR then moves the cache directory alone (baked navigation meshes are keyed
// by their input and written atomically, so several runs can share one).
#pragma once

#include <map>
#include <string>

namespace engine {

struct Paths {
    std::string dataDir;
    std::string configDir;
    std::string stateDir;
    std::string cacheDir;
    std::string contentDir; // authored content (scenes, templates, settings.json)

    // Resolves the four directories from an override (may be empty) and an environment.
    // Relative XDG values are ignored, as the standard says.
    static Paths resolve(const std::string& overrideDir, const std::map<std::string, std::string>& env);
    static Paths resolveFromProcess(const std::string& overrideDir);

    // Creates the directories that do not exist yet; false (and a log line) on failure.
    bool createAll() const;
};

// The content directory next to the build tree or the source tree.
std::string defaultContentDir();

} // namespace engine
