// The generation's shared state and emitters, and the order of its parts.
#include "engine/city/city_generator.h"

#include "engine/city/city_gen.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

// Turns a city description into a layout by running the parts of the generator in a fixed order
// over one shared Gen. The Gen holds a reference to the layout, so the emitters here append
// straight to it, and later parts search what earlier ones left in the layout and the Gen. A box
// goes through piece for its drawn shape and through unseen for its collider, footprint and
// obstacle. A part that fails sets the Gen's error, and generateCity then returns that text in
// place of a layout.
const char* cityAreaName(CityArea area) {
    switch (area) {
    case CityArea::Ground:
        return "Ground";
    case CityArea::Road:
        return "Road";
    case CityArea::Pavement:
        return "Pavement";
    case CityArea::Crossing:
        return "Crossing";
    case CityArea::Park:
        return "Park";
    case CityArea::Plaza:
        return "Plaza";
    case CityArea::Yard:
        return "Yard";
    case CityArea::Interior:
        return "Interior";
    }
    return "";
}

// The first landmark of that name wins, and null means there is none. The pointer leads into the
// vector, so adding landmarks afterwards can leave it dangling.
const Landmark* CityLayout::landmark(std::string_view wanted) const {
    for (const Landmark& l : landmarks)
        if (l.name == wanted)
            return &l;
    return nullptr;
}

int CityLayout::districtAt(Vec2 xz) const {
    for (std::size_t i = 0; i < districts.size(); ++i)
        if (districts[i].contains(xz))
            return static_cast<int>(i);
    return -1;
}

namespace citygen {

std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float Rng::uniform() {
    // The top 24 bits fit a float's significand exactly, so the largest result is (2^24 - 1) /
    // 2^24. With more bits the conversion could round up to 1.0 and break the half-open range.
    return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24);
}

float Rng::range(float lo, float hi) {
    return lo + (hi - lo) * uniform();
}

int Rng::below(int n) {
    // For n of 1 or less nothing is drawn, so the stream does not advance. Rng::pick then reads
    // element 0, so its list must not be empty.
    return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

// Each key has its own multiplier, so that keys (1, 2) and (2, 1) lead to different seeds. A key
// of zero changes nothing, which makes the defaulted arguments equal to passing 0.
std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    Rng r(seed ^ (a * 0x100000001B3ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (c * 0x165667B19E3779F9ull));
    r.next();
    return r.next();
}

// Yaw is measured from +z towards +x: (0, 1) gives 0 and (1, 0) gives 90 degrees. The length of
// dir does not matter, and dirOf is the inverse for unit vectors.
float yawOf(Vec2 dir) {
    return std::atan2(dir.x, dir.y) * kRad2Deg;
}

Vec2 dirOf(float yawDegrees) {
    return {std::sin(yawDegrees * kDeg2Rad), std::cos(yawDegrees * kDeg2Rad)};
}

Vec3 onGround(Vec2 p, float y) {
    return {p.x, y, p.y};
}

namespace {

// How far in from a kerb its collider slopes down to the road: a walker's feet find the
// slope within their probe's reach before the body meets the kerb's edge.
constexpr float kKerbBevel = 0.45f;

// Scale applies first, then the turn, then the move, so size is measured along the box's own axes
// and a turned box keeps its square corners.
Mat4 placed(Vec3 centre, float yaw, Vec3 size) {
    Mat4 m = glm::translate(Mat4(1.0f), centre);
    if (yaw != 0.0f)
        m = glm::rotate(m, yaw * kDeg2Rad, Vec3(0.0f, 1.0f, 0.0f));
    return glm::scale(m, size);
}

} // namespace

void Gen::piece(MeshKind mesh, const Mat4& model, const Look& look) {
    StaticPiece p;
    p.mesh = mesh;
    p.model = model;
    p.color = look.color;
    p.emission = look.emission;
    p.style = look.style;
    p.castShadows = look.shadows;
    out.pieces.push_back(p);
}

void Gen::box(Vec3 centre, Vec3 size, float yaw, const Look& look, unsigned solid, int group) {
    piece(MeshKind::Box, placed(centre, yaw, size), look);
    unseen(centre, size, yaw, solid, group);
}

void Gen::unseen(Vec3 centre, Vec3 size, float yaw, unsigned solid, int group) {
    if (solid & Collides) {
        out.boxes.push_back({centre, size, angleAxis(yaw, vec3::up), 0, group});
        // dirOf(yaw + 90) is the box's own x axis on the ground: (1, 0) at yaw 0, (0, -1) at yaw
        // 90. Only the top height is kept, so a raised box also claims the ground beneath it.
        footprints.push_back({orientedRectangle({centre.x, centre.z}, dirOf(yaw + 90.0f), size.x, size.z),
                              centre.y + 0.5f * size.y});
    }
    if (solid & Blocks) {
        const Mat4 turn = glm::rotate(glm::translate(Mat4(1.0f), centre), yaw * kDeg2Rad, Vec3(0, 1, 0));
        out.navigation.addBox(Vec3(0.0f), size, kNavObstacle, turn);
    }
}

// Collider, footprint and obstacle are the square around the circle, so their corners reach past
// the drawn shape: for a diameter of 1, to 0.71 from the centre instead of 0.5.
void Gen::cylinder(Vec3 centre, float diameter, float height, const Look& look, unsigned solid, int group) {
    piece(MeshKind::Cylinder, placed(centre, 0.0f, {diameter, height, diameter}), look);
    if (solid & Collides) {
        out.boxes.push_back({centre, {diameter, height, diameter}, kIdentity, 0, group});
        footprints.push_back({rectangle({centre.x - 0.5f * diameter, centre.z - 0.5f * diameter},
                                        {centre.x + 0.5f * diameter, centre.z + 0.5f * diameter}),
                              centre.y + 0.5f * height});
    }
    if (solid & Blocks)
        out.navigation.addBox(centre, {diameter, height, diameter}, kNavObstacle);
}

void Gen::ramp(Vec3 centre, Vec3 size, float yaw, float pitch, int group) {
    // The pitch acts before the yaw. It is negated because a positive turn about +x would lower
    // the +z end. Unlike unseen, a ramp records no footprint, so clearOfFootprints does not see
    // it.
    const Quat rotation = angleAxis(yaw, vec3::up) * angleAxis(-pitch, vec3::right);
    out.boxes.push_back({centre, size, rotation, 0, group});
    const Mat4 m = glm::translate(Mat4(1.0f), centre) * glm::mat4_cast(rotation);
    out.navigation.addBox(Vec3(0.0f), size, static_cast<std::uint8_t>(CityArea::Interior), m);
}

void Gen::sphere(Vec3 centre, float diameter, const Look& look) {
    piece(MeshKind::Sphere, placed(centre, 0.0f, Vec3(diameter)), look);
}

namespace {

// The wedges a flat polygon is drawn with, from y0 to y1.
void wedges(Gen& g, const Polygon& outline, float y0, float y1, const Look& look) {
    const float h = y1 - y0;
    for (const RightTriangle& t : rightTriangles(outline)) {
        Mat4 m(1.0f);
        m[0] = Vec4(t.legA.x, 0.0f, t.legA.y, 0.0f);
        m[1] = Vec4(0.0f, h, 0.0f, 0.0f);
        m[2] = Vec4(t.legB.x, 0.0f, t.legB.y, 0.0f);
        // The wedge mesh is centred on its bounding box, so its origin goes to the middle of the
        // long side: a corner at (0, 0) with legs (4, 0) and (0, 2) gives (2, 1).
        const Vec2 c = t.corner + 0.5f * (t.legA + t.legB);
        m[3] = Vec4(c.x, y0 + 0.5f * h, c.y, 1.0f);
        g.piece(MeshKind::Wedge, m, look);
    }
}

} // namespace

// Fans the outline out from its first point, so the outline must be convex and counter-clockwise.
// A square becomes the triangles 0, 2, 1 and 0, 3, 2.
void Gen::walkable(const Polygon& outline, float y, CityArea area) {
    if (outline.size() < 3)
        return;
    std::vector<Vec3> v;
    std::vector<int> tris;
    for (const Vec2& p : outline)
        v.push_back(onGround(p, y));
    // Counter-clockwise seen from above is clockwise seen from below: keep the normal up.
    for (int i = 1; i + 1 < static_cast<int>(outline.size()); ++i)
        tris.insert(tris.end(), {0, i + 1, i});
    out.navigation.addTriangles(v, tris, static_cast<std::uint8_t>(area));
}

void Gen::slab(const Polygon& outline, float bottom, float top, const Look& look, CityArea area, bool collides,
               int group) {
    if (outline.size() < 3)
        return;
    wedges(*this, outline, bottom, top, look);
    if (collides)
        out.slabs.push_back({outline, bottom, top, top > 0.1f ? kKerbBevel : 0.0f, 0, group});
    walkable(outline, top, area);
}

void Gen::overlay(const Polygon& outline, float y, const Look& look, std::optional<CityArea> area) {
    if (outline.size() < 3)
        return;
    Look flat = look;
    flat.shadows = false;
    // Raised a little off the surface below, so that the two do not fight for depth far off.
    wedges(*this, outline, y - 0.01f, y + 0.02f, flat);
    // The walkable layer lies at y itself, not at the drawn top, so it shares its height with the
    // surface it marks and the higher area number can win. Without an area the layer is only
    // drawn.
    if (area)
        walkable(outline, y, *area);
}

void Gen::landmark(const std::string& name, Vec3 at, float facing, const std::string& purpose) {
    out.landmarks.push_back({name, at, wrapAngle180(facing), purpose});
}

bool Gen::clearOfFootprints(Vec2 at, float radius) const {
    for (const Footprint& f : footprints)
        if (f.top > 0.3f && contains(f.outline, at, -radius))
            return false;
    return true;
}

bool Gen::clearOfNoProps(Vec2 at, float radius) const {
    for (const Polygon& p : noProps)
        if (contains(p, at, -radius))
            return false;
    return true;
}

} // namespace citygen

CityGenerateResult generateCity(const CityDescription& description) {
    CityGenerateResult result;
    CityLayout layout;
    layout.name = description.source;
    citygen::Gen g(description, layout);
    for (const District& d : description.districts)
        layout.districts.push_back({d.name, {description.lineX(d.from.column), description.lineZ(d.from.row)},
                                    {description.lineX(d.to.column + 1), description.lineZ(d.to.row + 1)}});
    // The order matters: doors snap to buildings already placed, landmarks reserve their ground
    // before street props are set, and spawns come last so that they are tested against the
    // footprints of all these parts.
    citygen::buildStreets(g);
    citygen::buildBlocks(g);
    citygen::buildFeatures(g);
    citygen::buildBuildings(g);
    citygen::buildLandmarks(g);
    citygen::buildStreetProps(g);
    citygen::buildEdges(g);
    citygen::buildSpawns(g);
    // An error does not stop the parts in between, so they must cope with landmarks that were not
    // placed. The half-built layout is dropped and result.layout stays empty.
    if (!g.error.empty()) {
        result.error = description.source + ": " + g.error;
        return result;
    }
    citygen::buildMap(g);
    // g still refers to this layout, so it may be moved out only after the last part has run.
    result.layout = std::move(layout);
    return result;
}

} // namespace engine
