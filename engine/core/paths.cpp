/*
 * Works out the directories from an override, environment variables and built-in defaults, and
 * creates them on request. The environment arrives as a plain map, so the rules can run on made-up
 * values; one wrapper fills that map from the real process. The content directory is found
 * separately, by searching upwards from the executable.
 */
#include "engine/core/paths.h"

#include "engine/core/log.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace engine {

namespace fs = std::filesystem;

namespace {
// A missing variable and an empty one look the same to callers.
std::string envValue(const std::map<std::string, std::string>& env, const std::string& key) {
    auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
}

std::string xdg(const std::map<std::string, std::string>& env, const std::string& key,
                const std::string& homeRelative) {
    const std::string v = envValue(env, key);
    // /data gives /data/karvossa; a relative value such as data falls through to the home
    // directory.
    if (!v.empty() && v.front() == '/')
        return v + "/karvossa";
    std::string home = envValue(env, "HOME");
    if (home.empty())
        home = ".";
    return home + "/" + homeRelative + "/karvossa";
}
} // namespace

Paths Paths::resolve(const std::string& overrideDir, const std::map<std::string, std::string>& env) {
    Paths p;
    std::string dir = overrideDir;
    if (dir.empty())
        dir = envValue(env, "KARVOSSA_DATA_DIR");
    if (!dir.empty()) {
        p.dataDir = p.configDir = p.stateDir = p.cacheDir = dir;
    } else {
        p.dataDir = xdg(env, "XDG_DATA_HOME", ".local/share");
        p.configDir = xdg(env, "XDG_CONFIG_HOME", ".config");
        p.stateDir = xdg(env, "XDG_STATE_HOME", ".local/state");
        p.cacheDir = xdg(env, "XDG_CACHE_HOME", ".cache");
    }
    // The caches alone can live elsewhere: test runs share one navigation cache this way.
    if (const std::string cache = envValue(env, "KARVOSSA_CACHE_DIR"); !cache.empty())
        p.cacheDir = cache;
    // The override does not touch the content directory; only this variable replaces the default.
    const std::string content = envValue(env, "KARVOSSA_CONTENT_DIR");
    p.contentDir = content.empty() ? defaultContentDir() : content;
    return p;
}

Paths Paths::resolveFromProcess(const std::string& overrideDir) {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv(*e);
        // Splits at the first equals sign, so A=b=c stores b=c under A.
        auto eq = kv.find('=');
        if (eq != std::string::npos)
            env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return resolve(overrideDir, env);
}

bool Paths::createAll() const {
    // Stops at the first failure, leaving the directories already made. With an override the names
    // can all be equal, which is fine because an existing directory is no error.
    for (const std::string* d : {&dataDir, &configDir, &stateDir, &cacheDir}) {
        std::error_code ec;
        fs::create_directories(*d, ec);
        if (ec) {
            Log::error("cannot create directory " + *d + ": " + ec.message());
            return false;
        }
    }
    return true;
}

std::string defaultContentDir() {
    // The executable lives in build/bin; the content folder is at the top of the tree.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // From /src/build/bin/game this tries /src/build/bin, /src/build and then /src; the root
        // itself is not tried.
        for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (fs::exists(dir / "content" / "settings.json", ec))
                return (dir / "content").string();
        }
    }
#ifdef KARVOSSA_SOURCE_DIR
    return KARVOSSA_SOURCE_DIR "/content";
#else
    return "content";
#endif
}

} // namespace engine
