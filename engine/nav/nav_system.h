// The navigation subsystem of an engine: gathers the geometry of the enabled NavMeshSource
// components, bakes the mesh when that set has changed (a scene set was loaded or unloaded)
// or takes it from the cache directory when the same geometry was baked before, and steps
// the NavMeshAgent components on its crowd once per frame, after update() and the routines
// and before animation.
// Module dependencies: engine/core, engine/reflect, engine/math.
#pragma once

#include "engine/core/engine.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"

#include <string>
#include <vector>

namespace engine {

class NavMeshAgent;
class NavMeshSource;

struct NavBakeInfo {
    bool fromCache = false;
    NavBuildStatus status = NavBuildStatus::Empty;
    int polygons = 0;
    int sources = 0;
    std::string cacheFile; // empty when there is no cache directory
};

class NavSystem : public Subsystem {
public:
    explicit NavSystem(Engine& engine);
    ~NavSystem() override;

    void afterRoutines() override;
    void shutdown() override;

    // The mesh of the current sources; baked (or loaded) first when they have changed.
    const NavMesh& mesh();
    NavCrowd& crowd() { return crowd_; }
    // Bake settings: the "navigation" section of the project settings (the keys of
    // forEachNavSetting: agentRadius, agentHeight, ..., minRegionArea), or these.
    const NavBuildSettings& buildSettings() const { return settings_; }
    void setBuildSettings(const NavBuildSettings& settings);
    // The next use bakes again even though no source was added or removed (a source's
    // geometry was changed in place).
    void markDirty() { dirty_ = true; }
    const NavBakeInfo& lastBake() const { return lastBake_; }
    // Where a bake of this input is kept.
    std::string cacheFileFor(std::uint64_t inputHash) const;

    // Names of the areas (what a level calls its areas: "Road", "Pavement", ...), for game
    // code that asks for an area by name. Names stay until they are named again.
    void setAreaName(int area, std::string name);
    // The area of a name, or -1.
    int areaFromName(const std::string& name) const;

    void addSource(NavMeshSource& source);
    void removeSource(NavMeshSource& source);
    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);

private:
    void bake();
    void warnAgentsOffMesh();

    Engine& engine_;
    NavBuildSettings settings_;
    NavMesh mesh_;
    NavCrowd crowd_;
    std::vector<Ref<NavMeshSource>> sources_;
    std::vector<Ref<NavMeshAgent>> agents_;
    NavBakeInfo lastBake_;
    std::string areaNames_[kNavMaxAreas];
    std::uint64_t lastEmptyWarning_ = 0;
    bool dirty_ = false;
    bool baking_ = false;
};

// Queries on the running engine's navigation mesh, for game code.
struct Navigation {
    // The nearest mesh point within maxDistance on the areas of areaMask (bit 1 << area).
    static std::optional<NavHit> samplePosition(Vec3 sourcePosition, float maxDistance, int areaMask);
    static NavPath calculatePath(Vec3 from, Vec3 to, int areaMask = kNavAllAreas);
    static NavTriangulation calculateTriangulation();
    // The area a level named so (-1 when none), and the mask of the named areas (unknown
    // names are left out).
    static int getAreaFromName(const std::string& name);
    static int areaMask(const std::vector<std::string>& names);
};

} // namespace engine
