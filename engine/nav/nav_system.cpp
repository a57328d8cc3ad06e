// NavSystem: when to bake, the cache directory, and the per-frame agent step.
#include "engine/nav/nav_system.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <type_traits>

namespace engine {
namespace {

// The "navigation" section is a flat object of numbers; a number is looked up by its key.
std::optional<float> numberIn(const std::string& json, const std::string& key) {
    // The quotes are part of the search, so a key does not match a longer key that merely starts
    // with it.
    const std::string quoted = "\"" + key + "\"";
    const std::size_t at = json.find(quoted);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t i = at + quoted.size();
    while (i < json.size() && std::isspace(static_cast<unsigned char>(json[i])))
        ++i;
    if (i >= json.size() || json[i] != ':')
        return std::nullopt;
    ++i;
    const char* begin = json.c_str() + i;
    char* end = nullptr;
    // strtof skips leading blanks and stops at the first character that is not part of the number,
    // so "0.5," gives 0.5. If nothing was read, end stays at begin.
    const float value = std::strtof(begin, &end);
    if (end == begin)
        return std::nullopt;
    return value;
}

// Starts from the defaults and replaces only what the project sets. A missing section or key is
// normal and silent; a key whose value does not start with a number is logged and keeps its
// default.
NavBuildSettings settingsFrom(const ProjectSettings& project) {
    NavBuildSettings s;
    const std::optional<std::string> section = project.sectionJson("navigation");
    if (!section)
        return s;
    forEachNavSetting(s, [&](const char* key, auto& target) {
        if (section->find(std::string("\"") + key + "\"") == std::string::npos)
            return;
        // The number is read as float and cast to the setting's own type, so an integer setting
        // would lose its fraction.
        if (const std::optional<float> v = numberIn(*section, key))
            target = static_cast<std::remove_reference_t<decltype(target)>>(*v);
        else
            Log::warning(std::string("settings: navigation.") + key + " is not a number; using the default");
    });
    return s;
}

template <class T> void prune(std::vector<Ref<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<T>& r) { return !r; }), list.end());
}

} // namespace

// The crowd is constructed on mesh_, so mesh_ must stay declared before crowd_ in the class. It is
// then built first and destroyed last.
NavSystem::NavSystem(Engine& engine)
    : engine_(engine), settings_(settingsFrom(engine.settings())), crowd_(mesh_) {}

NavSystem::~NavSystem() = default;

// Equal settings return early, so setting the same values again does not cost a bake.
void NavSystem::setBuildSettings(const NavBuildSettings& settings) {
    if (settings == settings_)
        return;
    settings_ = settings;
    dirty_ = true;
}

// The hash is written as 16 hex digits, so 0x1f gives navmesh-000000000000001f.bin. An empty
// result means there is no cache directory, and bake() then neither reads nor writes a file.
std::string NavSystem::cacheFileFor(std::uint64_t inputHash) const {
    const std::string& dir = engine_.paths().cacheDir;
    if (dir.empty())
        return {};
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(inputHash));
    return (std::filesystem::path(dir) / name).string();
}

// May bake on the spot, so the first call after a change can take long. The baking_ test stops a
// call made during a bake from starting another; it gets the mesh as it is at that moment. The
// returned reference stays the same object, but its content changes with the next bake.
const NavMesh& NavSystem::mesh() {
    if (dirty_ && !baking_)
        bake();
    return mesh_;
}

void NavSystem::setAreaName(int area, std::string name) {
    if (area >= 0 && area < kNavMaxAreas)
        areaNames_[area] = std::move(name);
}

// If two areas share a name, the lower one is found. An empty name is refused because unnamed
// areas hold an empty string and would match it.
int NavSystem::areaFromName(const std::string& name) const {
    for (int a = 0; a < kNavMaxAreas; ++a)
        if (!name.empty() && areaNames_[a] == name)
            return a;
    return -1;
}

void NavSystem::addSource(NavMeshSource& source) {
    sources_.emplace_back(&source);
    dirty_ = true;
}

void NavSystem::removeSource(NavMeshSource& source) {
    const auto it = std::find(sources_.begin(), sources_.end(), Ref<NavMeshSource>(&source));
    if (it != sources_.end())
        sources_.erase(it);
    dirty_ = true;
}

// The agent's link to the system and its id are set here and cleared in removeAgent(). When the
// crowd is full, system_ goes back to null and the agent is not listed, so the frame step does not
// reach it.
void NavSystem::addAgent(NavMeshAgent& agent) {
    agent.system_ = this;
    agent.pushed_ = agent.params();
    agent.hasWritten_ = false;
    agent.id_ = crowd_.addAgent(agent.transform().position(), agent.pushed_);
    if (agent.id_ == kNoNavAgent) {
        Log::error("NavMeshAgent on '" + agent.gameObject().path() +
                   "': the crowd is full; the agent is left out");
        agent.system_ = nullptr;
        return;
    }
    // Needs the id from the crowd, so it has to follow the check for a full crowd.
    crowd_.setRotation(agent.id_, agent.transform().rotation());
    crowd_.setStopped(agent.id_, agent.stopped_);
    agents_.emplace_back(&agent);
    // During a scene load the mesh is baked once the load is through; then agents are checked.
    if (!dirty_ && !mesh_.empty() && !crowd_.isOnNavMesh(agent.id_))
        agent.warnOffMesh("placing it");
}

void NavSystem::removeAgent(NavMeshAgent& agent) {
    crowd_.removeAgent(agent.id_);
    const auto it = std::find(agents_.begin(), agents_.end(), Ref<NavMeshAgent>(&agent));
    if (it != agents_.end())
        agents_.erase(it);
    agent.system_ = nullptr;
    agent.id_ = kNoNavAgent;
}

// Gathers the sources, then loads the cached mesh for that input or builds and stores a new one.
// dirty_ is cleared at the start, not the end, so a change marked while the bake runs is kept and
// leads to another bake.
void NavSystem::bake() {
    baking_ = true;
    dirty_ = false;
    prune(sources_);
    NavGeometry geometry;
    NavBakeInfo info;
    for (const Ref<NavMeshSource>& source : sources_)
        if (source && source->gather(geometry))
            ++info.sources;
    // Covers the geometry and the settings, so changing either leads to a different cache file.
    const std::uint64_t hash = hashNavInput(geometry, settings_);
    info.cacheFile = cacheFileFor(hash);

    if (!info.cacheFile.empty() && fileExists(info.cacheFile)) {
        const std::optional<std::vector<std::uint8_t>> bytes = readBinaryFile(info.cacheFile);
        // An unreadable file is treated like a damaged one. In both cases fromCache stays false
        // and the build below runs.
        const NavLoadStatus status = bytes ? mesh_.deserialize(*bytes, hash) : NavLoadStatus::Corrupt;
        if (status == NavLoadStatus::Ok) {
            info.fromCache = true;
            // Empty results are cached too, so a good file can still hold no polygons.
            info.status = mesh_.empty() ? NavBuildStatus::Empty : NavBuildStatus::Ok;
            Log::info("NavMesh: " + std::to_string(mesh_.polygonCount()) +
                      " polygons loaded from the cache file " + info.cacheFile);
        } else {
            Log::warning("NavMesh: the cache file " + info.cacheFile +
                         (status == NavLoadStatus::Stale ? " was written by another version"
                                                         : " is damaged or unreadable") +
                         "; baking again");
        }
    }

    if (!info.fromCache) {
        const auto started = std::chrono::steady_clock::now();
        const NavBuildReport report = mesh_.build(geometry, settings_);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        for (const std::string& problem : report.problems)
            Log::warning("NavMesh: " + problem);
        info.status = report.status;
        if (report.status == NavBuildStatus::Failed)
            Log::error("NavMesh: the bake failed; the navigation mesh is empty");
        char line[160];
        std::snprintf(line, sizeof line, "NavMesh: baked %d polygons in %d tiles from %d sources in %.0f ms",
                      report.polygons, report.tiles, info.sources, ms);
        Log::info(line);
        // A failed bake is not stored, so the next run tries it again.
        if (!info.cacheFile.empty() && report.status != NavBuildStatus::Failed) {
            std::error_code ec;
            // The error code is not examined: if the directory cannot be made, the write below
            // fails and is logged.
            std::filesystem::create_directories(engine_.paths().cacheDir, ec);
            std::string error;
            if (!writeFileAtomic(info.cacheFile, mesh_.serialize(), &error))
                Log::warning("NavMesh: could not write the cache file " + info.cacheFile + ": " + error);
        }
    }
    info.polygons = mesh_.polygonCount();
    // Remembers the input it last warned about, so baking the same empty input again stays quiet.
    if (info.status != NavBuildStatus::Ok && hash != lastEmptyWarning_) {
        lastEmptyWarning_ = hash;
        Log::warning("NavMesh: the loaded scenes have no walkable geometry; the navigation mesh is empty");
    }
    lastBake_ = info;
    baking_ = false;
    warnAgentsOffMesh();
}

void NavSystem::warnAgentsOffMesh() {
    // On an empty mesh every agent would be off it, and bake() has already logged the cause.
    if (mesh_.empty())
        return;
    for (const Ref<NavMeshAgent>& agent : agents_)
        if (agent && !crowd_.isOnNavMesh(agent->id_))
            agent->warnOffMesh("placing it");
}

// The order matters: the mesh is brought up to date, agents pass on their state in beforeStep(),
// the crowd moves once, and afterStep() runs on the result.
void NavSystem::afterRoutines() {
    // Nothing asks for a mesh in scenes without navigation (menus): no bake, no warning.
    if (dirty_ && (!sources_.empty() || !agents_.empty()))
        bake();
    prune(agents_);
    if (agents_.empty())
        return;
    // Steps over a copy, because an agent's step may add or remove agents and so change agents_.
    // One removed on the way has a null system_ and is skipped.
    const std::vector<Ref<NavMeshAgent>> agents = agents_;
    for (const Ref<NavMeshAgent>& agent : agents)
        if (agent && agent->system_)
            agent->beforeStep();
    crowd_.update(engine_.time().deltaTime);
    for (const Ref<NavMeshAgent>& agent : agents)
        if (agent && agent->system_)
            agent->afterStep();
}

void NavSystem::shutdown() {
    // A copy again, since removeAgent() erases from agents_ while the loop runs.
    const std::vector<Ref<NavMeshAgent>> agents = agents_;
    for (const Ref<NavMeshAgent>& agent : agents)
        if (agent)
            removeAgent(*agent);
    agents_.clear();
    sources_.clear();
}

namespace {

// Null when no engine is running. The queries below then return an empty result, or -1 for an
// area, instead of failing.
NavSystem* runningSystem() {
    return Engine::hasCurrent() ? &Engine::current().subsystem<NavSystem>() : nullptr;
}

} // namespace

// Goes through mesh(), so a query made right after a scene change bakes first and does not see the
// old mesh.
std::optional<NavHit> Navigation::samplePosition(Vec3 sourcePosition, float maxDistance, int areaMask) {
    NavSystem* nav = runningSystem();
    return nav ? nav->mesh().samplePosition(sourcePosition, maxDistance, areaMask) : std::nullopt;
}

NavPath Navigation::calculatePath(Vec3 from, Vec3 to, int areaMask) {
    NavSystem* nav = runningSystem();
    return nav ? nav->mesh().calculatePath(from, to, areaMask) : NavPath{};
}

NavTriangulation Navigation::calculateTriangulation() {
    NavSystem* nav = runningSystem();
    return nav ? nav->mesh().triangulation() : NavTriangulation{};
}

int Navigation::getAreaFromName(const std::string& name) {
    NavSystem* nav = runningSystem();
    return nav ? nav->areaFromName(name) : -1;
}

// Areas 1 and 3 give 2 | 8 = 10. With no known name the mask is 0, which selects no area.
int Navigation::areaMask(const std::vector<std::string>& names) {
    int mask = 0;
    for (const std::string& n : names)
        if (const int a = getAreaFromName(n); a >= 0)
            mask |= 1 << a;
    return mask;
}

} // namespace engine
