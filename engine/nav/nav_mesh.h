// The navigation mesh: baked with Recast from a NavGeometry, stored as bytes for the cache,
// and queried with Detour (nearest point within a distance and an area mask, paths with
// their corners, random points, the triangulation). Depends on engine/math only; the Recast
// and Detour types stay in the module's .cpp files.
#pragma once

#include "engine/nav/nav_geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class NavPathStatus { Complete, Partial, Invalid };

enum class NavBuildStatus {
    Ok,
    Empty,  // nothing walkable: the mesh is empty and every query finds nothing
    Failed, // the bake itself failed (out of memory, limits); the mesh is empty
};

enum class NavLoadStatus {
    Ok,
    Stale,   // written for other geometry or by another format version
    Corrupt, // truncated, damaged or inconsistent
};

struct NavBuildReport {
    NavBuildStatus status = NavBuildStatus::Empty;
    int tiles = 0;
    int polygons = 0;
    // Input problems the bake skipped over, one line each, naming the triangle.
    std::vector<std::string> problems;
};

struct NavHit {
    Vec3 position;
    float distance = 0.0f;
    int area = 0;
    int mask = 0; // 1 << area
};

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<Vec3> corners; // from the start point to the (reachable) end point
};

struct NavTriangulation {
    std::vector<Vec3> vertices;
    std::vector<int> indices; // three per triangle
    std::vector<int> areas;   // one per triangle
};

struct NavBounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
};

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Replaces the mesh with a bake of the geometry. Degenerate, non-finite or badly indexed
    // triangles are skipped and listed in the report.
    NavBuildReport build(const NavGeometry& geometry, const NavBuildSettings& settings);
    void clear();

    // The baked data with the hash of the input it was baked from.
    std::vector<std::uint8_t> serialize() const;
    // Loads data written by serialize(); anything but Ok leaves the mesh as it was.
    NavLoadStatus deserialize(std::span<const std::uint8_t> bytes, std::uint64_t expectedHash);

    bool empty() const;
    std::uint64_t inputHash() const;
    const NavBuildSettings& settings() const;
    // Grows by one on every build, load or clear; crowds use it to notice a new mesh.
    std::uint64_t revision() const;
    NavBounds bounds() const;
    int polygonCount() const;

    // The nearest point on the mesh within maxDistance of position (a sphere), on the areas
    // of areaMask.
    std::optional<NavHit> samplePosition(Vec3 position, float maxDistance, int areaMask = kNavAllAreas) const;
    // A path between the points on the mesh nearest to them. Partial when the end cannot be
    // reached (it then ends at the reachable point nearest to it); Invalid when either point
    // is not near the mesh.
    NavPath calculatePath(Vec3 from, Vec3 to, int areaMask = kNavAllAreas) const;
    // A random point, uniform over the surface of the areas of areaMask.
    std::optional<Vec3> randomPoint(const std::function<float()>& random01,
                                    int areaMask = kNavAllAreas) const;
    NavTriangulation triangulation() const;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
