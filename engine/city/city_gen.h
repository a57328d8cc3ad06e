// Private to engine/city: the state of one generation and the emitters every part of the
// generator writes through, so that a box drawn, its collider and its navigation obstacle
// are always made together. The parts (streets, blocks, features, landmarks) live in their
// own files and run in a fixed order; each block draws from its own random stream, seeded by
// the description's seed and the block, so editing one block leaves the others as they were.
#pragma once

#include "engine/city/city_description.h"
#include "engine/city/city_layout.h"
#include "engine/city/city_polygon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::citygen {

// SplitMix64: small, fast and the same on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    float uniform(); // [0, 1)
    float range(float lo, float hi);
    float range(Vec2 r) { return range(r.x, r.y); }
    int below(int n); // [0, n)
    bool chance(float p) { return uniform() < p; }
    template <class T> const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))]; }

private:
    std::uint64_t state_;
};
std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0);

// A street arm leaving a crossing.
struct Arm {
    int node = -1;    // the crossing it leads to
    int street = -1;
    Vec2 dir{0.0f};   // unit, from this crossing
    float stop = 0.0f; // distance from the crossing's centre to its stop line
};

struct Node {
    Vec2 at{0.0f};
    std::vector<Arm> arms; // in order of their angle, counter-clockwise from east
};

struct Street {
    int a = -1, b = -1;
    const StreetKind* kind = nullptr;
    bool diagonal = false;
    float halfWidth() const { return kind->halfWidth(); }
};

// A block of the grid, or one half of a block a diagonal avenue cuts.
struct Block {
    BlockCoord coord;
    int part = 0;
    int group = 0;
    const District* district = nullptr;
    const BlockEntry* entry = nullptr; // null for ordinary buildings
    Polygon kerb; // the kerb line: the pavement slab's outline
    Polygon lot;  // the building line
    std::vector<Side> sides; // for each edge of lot: the street side it faces (diagonals: none)
    std::vector<bool> diagonalEdge;
};

// A footprint that a spawn point or a landmark must keep out of.
struct Footprint {
    Polygon outline;
    float top = 0.0f;
};

// What a piece is made with.
struct Look {
    Color color;
    bool shadows = true;
    SurfaceStyle style = SurfaceStyle::Plain;
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};
};

// What a box does besides being drawn.
enum Solid : unsigned { Drawn = 0, Collides = 1, Blocks = 2, Solidly = Collides | Blocks };

class Gen {
public:
    Gen(const CityDescription& description, CityLayout& out) : d(description), out(out) {}

    const CityDescription& d;
    CityLayout& out;
    std::vector<Node> nodes;
    std::vector<Street> streets;
    std::vector<Block> blocks;
    std::vector<Footprint> footprints;
    std::vector<Polygon> noProps; // crossings and doorways: no lamp, tree or bench here
    std::string error;

    int nodeAt(int column, int row) const { return row * (d.columnCount() + 1) + column; }
    int newGroup() { return nextGroup_++; }

    // Emitters. Boxes are centred; yaw turns about y (degrees).
    void piece(MeshKind mesh, const Mat4& model, const Look& look);
    void box(Vec3 centre, Vec3 size, float yaw, const Look& look, unsigned solid, int group = 0);
    // A box that collides or blocks without being drawn (what a drawn shape stands for).
    void unseen(Vec3 centre, Vec3 size, float yaw, unsigned solid, int group = 0);
    // A box turned by yaw and then tilted by pitch degrees about its own x axis (its +z end
    // rises for a positive pitch): stairs' ramps. Collides and is walkable on top.
    void ramp(Vec3 centre, Vec3 size, float yaw, float pitch, int group);
    void cylinder(Vec3 centre, float diameter, float height, const Look& look, unsigned solid, int group = 0);
    void sphere(Vec3 centre, float diameter, const Look& look);
    // A flat-topped slab over a polygon, walkable on top in the given area; a kerb's height
    // and more is bevelled for collision (see CitySlab).
    void slab(const Polygon& outline, float bottom, float top, const Look& look, CityArea area, bool collides,
              int group);
    // A thin layer drawn over a surface at height y, which marks that surface's area.
    void overlay(const Polygon& outline, float y, const Look& look, std::optional<CityArea> area);
    // A walkable surface for the bake only (drawn by something else).
    void walkable(const Polygon& outline, float y, CityArea area);
    void landmark(const std::string& name, Vec3 at, float facing, const std::string& purpose);

    // Whether a circle on the ground is clear of every footprint of something that collides
    // (taller than a kerb).
    bool clearOfFootprints(Vec2 at, float radius) const;
    bool clearOfNoProps(Vec2 at, float radius) const;

private:
    int nextGroup_ = 1;
};

// A local frame on the ground: x along a street front, z from the front into the block, y up.
struct Frame {
    Vec2 origin{0.0f}, along{1.0f, 0.0f}, into{0.0f, 1.0f};
    float yaw = 0.0f; // turns +z onto `into`
    Frame() = default;
    Frame(Vec2 origin, Vec2 along);
    Vec2 ground(float x, float z) const { return origin + along * x + into * z; }
    Vec3 at(float x, float y, float z) const;
};

// The height of a pavement's top, which buildings and props stand on.
inline constexpr float kPavementTop = 0.15f;

// Emits one building standing on its front line in a frame (x from -width/2 to width/2, z
// from 0 to depth): body, tops, roof boxes, cornice, shop front and door, as the style says.
void building(Gen& g, Rng& rng, const DistrictStyle& style, const Frame& f, float width, float depth, int group);
inline Color scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
// Tints a colour a little either way, for variety between neighbours.
Color vary(Rng& rng, Color c, float amount = 0.06f);

// Street furniture, shared by the parts that place it (city_props.cpp). `at` is on the
// ground; base is the height of the surface it stands on.
void lamp(Gen& g, Vec2 at, Vec2 armDir, float base, int group);
void tree(Gen& g, Rng& rng, Vec2 at, float base, float scale, int group);
void bench(Gen& g, Vec2 at, float yaw, float base, int group); // its seat faces +z turned by yaw
void parkedCar(Gen& g, Rng& rng, Vec2 at, float yaw, float base, int group);
void bollard(Gen& g, Vec2 at, float base, int group);
void crateStack(Gen& g, Rng& rng, Vec2 at, float yaw, float base, int group);

// The parts of a generation, in the order they run.
void buildStreets(Gen& g);        // crossings, streets, markings, the lane graph, car spawns
void buildBlocks(Gen& g);         // block outlines, pavements, kerbs
void buildFeatures(Gen& g);       // plaza, parks, car park, warehouse, garage, flat, yards
void buildBuildings(Gen& g);      // the ordinary blocks' buildings, alleys and courtyards
void buildLandmarks(Gen& g);      // the description's landmarks and doors
void buildStreetProps(Gen& g);    // lamps, street trees, traffic lights, parked cars
void buildEdges(Gen& g);          // outer pavements, waterfront, outskirts, city wall
void buildSpawns(Gen& g);         // pedestrian spawn points, clear of everything that collides
void buildMap(Gen& g);

// Shared by parts: yaw (degrees) that turns +z onto dir.
float yawOf(Vec2 dir);
Vec2 dirOf(float yawDegrees);
Vec3 onGround(Vec2 p, float y = 0.0f);

} // namespace engine::citygen
