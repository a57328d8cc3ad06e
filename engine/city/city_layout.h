// A generated city as data: what is drawn (static pieces, grouped later into cells), what
// collides (boxes and slabs), what the navigation bake walks on, the doors and gates that
// missions move, and the data other systems read: the lane graph, the pedestrian and car
// spawn points, the named landmarks and the map outline. Everything is in world space, in a
// fixed order (the generator's), so two layouts of one description compare equal piece by
// piece.
//
// Navigation areas: the city marks its walkable surfaces with the areas of CityArea, so
// agents can keep to pavements with pedestrianAreaMask(); roads are walkable for everyone
// else (a chased enemy crosses anywhere).
#pragma once

#include "engine/city/city_map.h"
#include "engine/city/lane_graph.h"
#include "engine/nav/nav_geometry.h"
#include "engine/render/static_shapes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The city's navigation areas. Overlapping surfaces at one height take the higher number,
// which is how crossings mark the road and yards mark the block they sit on.
enum class CityArea : int {
    Ground = 0, // outskirts
    Road = 1,
    Pavement = 2,
    Crossing = 3,
    Park = 4,
    Plaza = 5,
    Yard = 6,     // back yards, courtyards, the car park and the warehouse yard
    Interior = 7, // floors inside buildings
};
inline constexpr int areaBit(CityArea a) {
    return 1 << static_cast<int>(a);
}
// Where people on foot walk: pavements, crossings, parks and the plaza.
inline constexpr int pedestrianAreaMask() {
    return areaBit(CityArea::Pavement) | areaBit(CityArea::Crossing) | areaBit(CityArea::Park) |
           areaBit(CityArea::Plaza);
}
// The names the navigation system learns for the areas ("Road", "Pavement", ...).
const char* cityAreaName(CityArea area);

// A solid box: centre, full size and rotation (a yaw about y for all but ramps).
struct CityBox {
    Vec3 centre{0.0f};
    Vec3 size{1.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    int layer = 0;
    int group = 0; // the block (or other part) it belongs to, for grouping into objects
};

// A flat-topped prism over a convex outline (a pavement slab). Its edges are bevelled for
// collision: the top slopes down to the ground over `bevel` metres inside the outline, so that
// people on foot (whose feet follow the ground) and cars step up a kerb instead of meeting a
// wall. The slab is drawn with square edges.
struct CitySlab {
    std::vector<Vec2> outline; // x, z, counter-clockwise
    float bottom = 0.0f, top = 0.15f;
    float bevel = 0.0f;
    int layer = 0;
    int group = 0;
};

// A door or a gate: a box turned about a hinge (or lifted, for a roller door) that missions
// open and close. It collides, and is left out of the navigation bake, so paths lead through
// the opening whether it is open or shut.
struct CityMovable {
    std::string name; // the object's path under the city ("Garage/Door")
    Vec3 hinge{0.0f}; // the object's position
    float yaw = 0.0f; // the object's rotation, closed
    float openYaw = 0.0f;  // a gate's rotation when open
    float openLift = 0.0f; // a roller door's rise when open
    bool open = false;     // its state when the level starts
    Vec3 centre{0.0f};     // of the box, in the object's frame
    Vec3 size{1.0f};
    Color color;
};

// A named place the missions and the dealer mode use.
struct Landmark {
    std::string name;
    Vec3 position{0.0f};
    float facing = 0.0f; // yaw, degrees
    std::string purpose;
};

struct SpawnPoint {
    Vec3 position{0.0f};
    float facing = 0.0f; // yaw, degrees
    int lane = -1;       // car spawn points: the street lane it stands on
};

// A district of the description as ground it covers: the rectangle of its blocks out to the
// middle of the streets round them (x, z). Districts share their border streets; the first
// listed wins there.
struct CityDistrict {
    std::string name;
    Vec2 min{0.0f}, max{0.0f};
    bool contains(Vec2 xz) const { return xz.x >= min.x && xz.x <= max.x && xz.y >= min.y && xz.y <= max.y; }
};

// A building as the generator placed it, for tests and for snapping doors.
struct CityBuilding {
    Vec3 centre{0.0f}; // of its footprint, at ground level
    Vec2 size{1.0f};   // along its front, into the block
    float yaw = 0.0f;  // its +z points from the front into the block
    float height = 1.0f;
    int group = 0;
};

struct CityLayout {
    std::string name;
    Vec2 min{0.0f}, max{0.0f}; // the land the city stands on (x, z)
    std::vector<StaticPiece> pieces;
    std::vector<CityBox> boxes;
    std::vector<CitySlab> slabs;
    std::vector<CityMovable> movables;
    std::vector<CityBuilding> buildings;
    NavGeometry navigation;
    LaneGraph lanes;
    std::vector<SpawnPoint> pedestrianSpawns;
    std::vector<SpawnPoint> carSpawns;
    std::vector<Landmark> landmarks;
    std::vector<CityDistrict> districts; // in the description's order
    CityMap map;

    const Landmark* landmark(std::string_view name) const;
    // The index of the district a point (x, z) lies in, or -1 outside them all (the outskirts).
    int districtAt(Vec2 xz) const;
};

} // namespace engine
