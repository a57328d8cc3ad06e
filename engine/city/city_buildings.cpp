// The blocks of buildings: each side of a block's building line filled with buildings of the
// district's style (with an alley now and then), the courtyard behind them, and the features
// set into a block side: the lock-up garage, the player's flat and the fenced back yards.
#include "engine/city/city_gen.h"

#include <algorithm>
#include <cmath>

namespace engine::citygen {

// A local frame for something on a building line: x runs along the line, z goes in from it, and
// negative z lies out over the pavement. into is along turned a quarter left, so (1, 0) gives (0,
// 1). It is set in the body because it needs the normalized along; a zero-length direction has no
// valid frame.
Frame::Frame(Vec2 o, Vec2 a) : origin(o), along(glm::normalize(a)) {
    into = Vec2(-along.y, along.x);
    yaw = yawOf(into);
}

Vec3 Frame::at(float x, float y, float z) const {
    return onGround(ground(x, z), y);
}

// One factor scales all three channels, so the colour gets lighter or darker and keeps its hue
// unless a channel is clamped. Each call takes one number from rng, so adding or removing a call
// changes what is drawn after it.
Color vary(Rng& rng, Color c, float amount) {
    const float k = 1.0f + rng.range(-amount, amount);
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), 1.0f};
}

namespace {

const Color kDoor{0.22f, 0.16f, 0.12f};
const Color kRoofBox{0.45f, 0.45f, 0.46f};
const Color kFence{0.36f, 0.27f, 0.18f};
const Color kGate{0.30f, 0.22f, 0.15f};
const Color kCourtyard{0.38f, 0.44f, 0.30f};
const Color kConcrete{0.52f, 0.51f, 0.49f};
const Color kWall{0.66f, 0.60f, 0.52f};
const Color kInteriorFloor{0.46f, 0.36f, 0.27f};
const Color kShutter{0.55f, 0.56f, 0.58f};
// building() picks with below(4), which must match the number of colours here.
const Color kAwnings[] = {{0.70f, 0.18f, 0.16f}, {0.16f, 0.42f, 0.30f}, {0.18f, 0.30f, 0.55f}, {0.80f, 0.58f, 0.16f}};
const Color kShopLight{0.95f, 0.78f, 0.50f};
const Color kRoomLight{1.0f, 0.88f, 0.62f};
const Color kPlaster{0.82f, 0.78f, 0.70f};

// Used for the gaps between buildings in fillEdge and for the alley kept free in front of a fenced
// yard.
constexpr float kAlleyWidth = 3.6f;
constexpr float kGateWidth = 2.6f;

// A box given in a frame: centre (x, y, z) and size along the frame's axes.
void frameBox(Gen& g, const Frame& f, Vec3 c, Vec3 size, const Look& look, unsigned solid, int group) {
    g.box(f.at(c.x, c.y, c.z), size, f.yaw, look, solid, group);
}

} // namespace

// Builds one house centred on x = 0 with its front on z = 0. The look comes from a sequence of rng
// draws, so reordering them changes this building and those that follow it in the block.
void building(Gen& g, Rng& rng, const DistrictStyle& style, const Frame& f, float width, float depth, int group) {
    const float base = kPavementTop;
    const bool tower = rng.chance(style.towers);
    float height = tower ? rng.range(style.towerHeight) : rng.range(style.height);
    // Heights snap to storeys of 3 m plus 0.6 m: a drawn 13.7 becomes 5 storeys, 15.6 m.
    height = std::round(height / 3.0f) * 3.0f + 0.6f; // whole storeys
    const Color wall = vary(rng, rng.pick(style.colors));
    const Look walls{wall, true, SurfaceStyle::Windows};
    const bool setback = (tower || height > 24.0f) && rng.chance(tower ? 0.8f : style.setbacks);
    float roof = base + height;
    if (setback) {
        // The lower part snaps to storeys too, so the window rows stay whole. With a height of
        // 30.6 and a factor of 0.5 it is 15.6 m, leaving 15 m for the upper part.
        const float lower = std::round(height * rng.range(0.45f, 0.7f) / 3.0f) * 3.0f + 0.6f;
        frameBox(g, f, {0.0f, base + 0.5f * lower, 0.5f * depth}, {width, lower, depth}, walls, Solidly, group);
        // The upper part can shift by at most half of what it lost in width, which keeps it within
        // the footprint: 14 m on a 20 m front moves up to 3 m either way. It is drawn without
        // collision; the lower box carries that.
        const float w2 = width * rng.range(0.6f, 0.8f), d2 = depth * rng.range(0.6f, 0.8f);
        const Look upper{vary(rng, wall, 0.1f), true, SurfaceStyle::Windows};
        frameBox(g, f, {rng.range(-0.5f, 0.5f) * (width - w2), base + lower + 0.5f * (height - lower), 0.5f * depth},
                 {w2, height - lower, d2}, upper, Drawn, group);
        // A ledge 0.15 m wider on each side covers the top of the lower part.
        frameBox(g, f, {0.0f, base + lower + 0.2f, 0.5f * depth}, {width + 0.3f, 0.4f, depth + 0.3f},
                 {scaled(wall, 0.75f)}, Drawn, group);
    } else {
        frameBox(g, f, {0.0f, base + 0.5f * height, 0.5f * depth}, {width, height, depth}, walls, Solidly, group);
        frameBox(g, f, {0.0f, roof + 0.2f, 0.5f * depth}, {width + 0.3f, 0.4f, depth + 0.3f},
                 {scaled(wall, 0.72f)}, Drawn, group);
        // Roof props stand on the roof slab just added, which is 0.4 m thick.
        roof += 0.4f;
    }
    g.out.buildings.push_back({f.at(0, 0, 0.5f * depth), {width, depth}, f.yaw, height, group});
    // Testing setback first means a stepped building takes no draws for a prop.
    if (!setback && rng.chance(style.roofProps)) {
        const float x = rng.range(-0.3f, 0.3f) * width, z = depth * rng.range(0.3f, 0.7f);
        // Each prop's centre is raised by half its height, 0.6 of 1.2 m or 1.6 of 3.2 m, so it
        // rests on the roof.
        if (rng.chance(0.5f))
            frameBox(g, f, {x, roof + 0.6f, z}, {2.2f, 1.2f, 1.6f}, {kRoofBox}, Drawn, group);
        else
            g.cylinder(f.at(x, roof + 1.6f, z), 2.2f, 3.2f, {Color(0.40f, 0.30f, 0.22f)}, Drawn);
    }
    // The front at street level: a shop with its awning and lit window, or a plain door.
    const float doorX = rng.range(-0.35f, 0.35f) * std::max(0.0f, width - 2.0f);
    if (rng.chance(style.shops) && width > 6.0f) {
        const Color awning = kAwnings[rng.below(4)];
        // The 1.4 m awning is centred at z = -0.7, so it starts at the wall and reaches out over
        // the pavement.
        frameBox(g, f, {0.0f, base + 3.3f, -0.7f}, {width * 0.8f, 0.12f, 1.4f}, {awning}, Drawn, group);
        frameBox(g, f, {0.0f, base + 1.55f, -0.04f}, {width * 0.8f, 2.3f, 0.08f},
                 {Color(0.30f, 0.28f, 0.24f), false, SurfaceStyle::Plain, scaled(kShopLight, 0.55f)}, Drawn, group);
    } else {
        frameBox(g, f, {doorX, base + 1.15f, -0.05f}, {1.3f, 2.3f, 0.1f}, {kDoor, false}, Drawn, group);
    }
}

namespace {

// Part of an edge of the building line kept for something other than buildings.
struct Reserved {
    // Metres along the edge from its first corner, the same measure as the spans and runs in
    // fillEdge.
    float from = 0.0f, to = 0.0f;
};

// A fence along a to b (ground points), with a gap for a gate centred at gapAt (metres from a;
// negative: no gap).
void fence(Gen& g, Vec2 a, Vec2 b, float gapAt, float gapWidth, int group) {
    // The two points must differ, since the direction is divided by this length.
    const float len = glm::length(b - a);
    const Vec2 u = (b - a) / len;
    auto run = [&](float t0, float t1) {
        // Also drops runs of negative length, which arise when the gap reaches past an end of the
        // fence.
        if (t1 - t0 < 0.1f)
            return;
        const Vec2 c = a + u * (0.5f * (t0 + t1));
        g.box(onGround(c, kPavementTop + 1.0f), {0.08f, 2.0f, t1 - t0}, yawOf(u), {kFence}, Solidly, group);
        // Posts stand every 2.5 m from the start of the run: a 6 m run has them at 0, 2.5 and 5 m.
        // The small tolerance keeps a last post that rounding would lose, and min holds it within
        // the run.
        for (float t = t0; t <= t1 + 0.01f; t += 2.5f)
            g.box(onGround(a + u * std::min(t, t1), kPavementTop + 1.05f), {0.14f, 2.1f, 0.14f}, 0.0f,
                  {scaled(kFence, 0.8f)}, Drawn, group);
    };
    if (gapAt < 0.0f) {
        run(0.0f, len);
        return;
    }
    // With a 20 m fence and a 2.6 m gap centred at 8 m, the runs are 0 to 6.7 and 9.3 to 20.
    run(0.0f, gapAt - 0.5f * gapWidth);
    run(gapAt + 0.5f * gapWidth, len);
}

// A fenced yard behind the buildings, its gate on the side the alley comes from.
void yard(Gen& g, const Block& b, const YardEntry& yardEntry, float depth, std::size_t alleyEdge, float alleyAt) {
    // The fence stands 1 m behind the deepest building allowed. A lot too small for that leaves no
    // polygon, and then there is no yard.
    const Polygon area = inset(b.lot, depth + 1.0f);
    if (area.size() < 3)
        return;
    // alleyAt is measured along the lot's edge, so it is turned into a ground point that can be
    // projected onto the shorter fence edge.
    const Vec2 alleyPoint = b.lot[alleyEdge] + glm::normalize(b.lot[(alleyEdge + 1) % b.lot.size()] - b.lot[alleyEdge]) * alleyAt;
    g.overlay(area, kPavementTop + 0.01f, {Color(0.47f, 0.43f, 0.36f)}, CityArea::Yard);
    for (std::size_t i = 0; i < area.size(); ++i) {
        const Vec2 a = area[i], e = area[(i + 1) % area.size()];
        const Vec2 n = inwardNormal(area, i);
        float gap = -1.0f;
        // The edge facing the alley's building line carries the gate, opposite the alley.
        if (glm::dot(n, inwardNormal(b.lot, alleyEdge)) > 0.99f) {
            const Vec2 u = glm::normalize(e - a);
            // The distance from this edge's own corner. If the lot's edge starts at 0, the fence
            // at 13 and the alley is at 30, the gate is at 17.
            gap = glm::dot(alleyPoint - a, u);
            // The hinge is at the end of the gap nearer to a, and the leaf reaches across from
            // there.
            const Vec2 hinge = a + u * (gap - 0.5f * kGateWidth);
            CityMovable gate;
            gate.name = "Yards/" + yardEntry.name + "/Gate";
            gate.hinge = onGround(hinge, kPavementTop);
            gate.yaw = yawOf(u) - 90.0f; // the leaf runs along +x from the hinge
            gate.openYaw = gate.yaw - 90.0f; // swung into the yard
            gate.open = true;
            // The box is offset by half its length because the object turns about the hinge. The
            // leaf is 2.5 m in a 2.6 m gap, so it does not touch the far post.
            gate.centre = {0.5f * (kGateWidth - 0.1f), 0.95f, 0.0f};
            gate.size = {kGateWidth - 0.1f, 1.9f, 0.08f};
            gate.color = kGate;
            g.out.movables.push_back(gate);
            const Vec2 gateAt = a + u * gap;
            // Placed 1.2 m outside the fence and facing in through the gate.
            g.landmark(yardEntry.name + ".gate", onGround(gateAt - n * 1.2f, kPavementTop), yawOf(n),
                       "the gate of " + yardEntry.name + ", from the alley");
            g.noProps.push_back(orientedRectangle(gateAt, n, 6.0f, kGateWidth + 1.0f));
        }
        fence(g, a, e, gap, kGateWidth, b.group);
    }
    const Vec2 c = centroid(area);
    g.landmark(yardEntry.name, onGround(c, kPavementTop), yawOf(inwardNormal(b.lot, alleyEdge)),
               "the middle of the fenced back yard " + yardEntry.name);
    // Bins and crates along the fence, out of the fight's way.
    Rng rng(mixSeed(g.d.seed, 77, static_cast<std::uint64_t>(b.group)));
    for (std::size_t i = 0; i < area.size(); ++i) {
        const Vec2 a = area[i], e = area[(i + 1) % area.size()];
        // The gate's side gets no crate, which keeps the way in free.
        if (glm::dot(inwardNormal(area, i), inwardNormal(b.lot, alleyEdge)) > 0.99f)
            continue;
        // Half a 0.9 m crate turned by 10 degrees reaches about 0.52 m, so 0.7 m from the fence
        // line keeps it off the rail.
        const Vec2 at = a + (e - a) * rng.range(0.2f, 0.8f) + inwardNormal(area, i) * 0.7f;
        g.box(onGround(at, kPavementTop + 0.45f), Vec3(0.9f), yawOf(e - a) + rng.range(-10.0f, 10.0f),
              {Color(0.55f, 0.40f, 0.22f)}, Solidly, b.group);
    }
}

// The lock-up garage: a shell with a roller door onto the pavement, its floor walkable inside.
void garage(Gen& g, const Frame& f, int group) {
    // Width, depth, height, door width, door height and wall thickness, in metres. The walls are
    // built inward from these outer measures.
    constexpr float w = 6.4f, d = 8.5f, h = 3.6f, door = 3.4f, doorH = 2.8f, t = 0.25f;
    const float base = kPavementTop;
    const Look walls{Color(0.55f, 0.52f, 0.48f)};
    frameBox(g, f, {0.0f, base + 0.5f * h, d - 0.5f * t}, {w, h, t}, walls, Solidly, group);
    for (float side : {-1.0f, 1.0f})
        frameBox(g, f, {side * (0.5f * w - 0.5f * t), base + 0.5f * h, 0.5f * d}, {t, h, d}, walls, Solidly, group);
    // The front wall left on each side of the door: 1.5 m.
    const float pier = 0.5f * (w - door);
    for (float side : {-1.0f, 1.0f})
        frameBox(g, f, {side * (0.5f * w - 0.5f * pier), base + 0.5f * h, 0.5f * t}, {pier, h, t}, walls, Solidly,
                 group);
    // The lintel has no collider; the side walls and piers do the blocking.
    frameBox(g, f, {0.0f, base + doorH + 0.5f * (h - doorH), 0.5f * t}, {door, h - doorH, t}, walls, Drawn, group);
    frameBox(g, f, {0.0f, base + h + 0.15f, 0.5f * d}, {w + 0.3f, 0.3f, d + 0.3f}, {Color(0.3f, 0.3f, 0.32f)}, Drawn,
             group);
    // The floor is inset by the wall thickness, 5.9 by 8 m, so the interior area does not run
    // under the walls.
    const Polygon floor = orientedRectangle(f.ground(0.0f, 0.5f * d), f.along, w - 2 * t, d - 2 * t);
    g.overlay(floor, base + 0.01f, {Color(0.40f, 0.40f, 0.41f)}, CityArea::Interior);
    // A workbench and oil drums along the back.
    frameBox(g, f, {-1.6f, base + 0.45f, d - 1.0f}, {2.2f, 0.9f, 0.8f}, {Color(0.45f, 0.32f, 0.2f)}, Solidly, group);
    g.cylinder(f.at(1.9f, base + 0.45f, d - 0.9f), 0.6f, 0.9f, {Color(0.2f, 0.35f, 0.6f)}, Solidly, group);

    CityMovable shutter;
    shutter.name = "Garage/Door";
    // Set 0.1 m in, so the 0.08 m leaf sits within the 0.25 m thickness of the front wall.
    shutter.hinge = f.at(0.0f, base, 0.1f);
    shutter.yaw = f.yaw;
    // Open, the shutter is raised by 2.6 m, which is then the clear height of the doorway. Having
    // a lift, it keeps its yaw in CityBuilder::build.
    shutter.openLift = doorH - 0.2f;
    shutter.open = false;
    shutter.centre = {0.0f, 0.5f * doorH, 0.0f};
    shutter.size = {door - 0.05f, doorH, 0.08f};
    shutter.color = kShutter;
    g.out.movables.push_back(shutter);
    // The frame's yaw looks into the building, so half a turn faces the door.
    g.landmark("garage", f.at(0.0f, base, 0.55f * d), f.yaw + 180.0f, "inside the lock-up garage, facing its door");
    g.landmark("garage.door", f.at(0.0f, base, -2.0f), f.yaw, "on the pavement before the garage's roller door");
    g.noProps.push_back(orientedRectangle(f.ground(0.0f, -2.0f), f.along, door + 2.0f, 4.5f));
}

// The player's flat: a ground-floor room with a desk (for the laptop) behind a street door,
// the storeys above it, and the rest of the ground floor shut.
void flat(Gen& g, Rng& rng, const DistrictStyle& style, const Frame& f, float width, float depth, int group) {
    // The footprint must be wider than roomW and deeper than roomD: the solid parts beside and
    // behind the room take up the difference and would otherwise have no size. The caller gives 12
    // m of width.
    constexpr float roomW = 7.0f, roomD = 6.0f, floorH = 3.2f, t = 0.25f, door = 1.7f;
    const float base = kPavementTop;
    // At least three storeys: a drawn 5 m rounds to 6.6 and is raised to 9.6.
    const float height = std::max(9.6f, std::round(rng.range(style.height) / 3.0f) * 3.0f + 0.6f);
    const Color wall = vary(rng, rng.pick(style.colors));
    const Look walls{wall, true, SurfaceStyle::Windows};
    const float left = -0.5f * width; // the room takes the left part of the ground floor
    const float roomX = left + 0.5f * roomW;
    // Upper storeys over the whole footprint.
    frameBox(g, f, {0.0f, base + floorH + 0.5f * (height - floorH), 0.5f * depth}, {width, height - floorH, depth},
             walls, Solidly, group);
    frameBox(g, f, {0.0f, base + height + 0.2f, 0.5f * depth}, {width + 0.3f, 0.4f, depth + 0.3f},
             {scaled(wall, 0.72f)}, Drawn, group);
    // The rest of the ground floor, solid, and the part of it behind the room.
    frameBox(g, f, {left + roomW + 0.5f * (width - roomW), base + 0.5f * floorH, 0.5f * depth},
             {width - roomW, floorH, depth}, walls, Solidly, group);
    frameBox(g, f, {roomX, base + 0.5f * floorH, roomD + 0.5f * (depth - roomD)}, {roomW, floorH, depth - roomD},
             walls, Solidly, group);
    // The room's walls: front (with the door), left side; the right side and back are the
    // solid parts above.
    const float doorX = roomX + 1.2f;
    // The two pieces of front wall either side of the door. For a 12 m building left is -6 and
    // doorX -1.3, giving 3.85 and 1.45 m; with the 1.7 m door they add up to the room's 7 m.
    const float frontLeft = (doorX - 0.5f * door) - left, frontRight = left + roomW - (doorX + 0.5f * door);
    frameBox(g, f, {left + 0.5f * frontLeft, base + 0.5f * floorH, 0.5f * t}, {frontLeft, floorH, t}, walls, Solidly,
             group);
    frameBox(g, f, {left + roomW - 0.5f * frontRight, base + 0.5f * floorH, 0.5f * t}, {frontRight, floorH, t}, walls,
             Solidly, group);
    // The lintel runs from 2.4 m up to the ceiling and is drawn without a collider.
    frameBox(g, f, {doorX, base + 2.4f + 0.5f * (floorH - 2.4f), 0.5f * t}, {door, floorH - 2.4f, t}, walls, Drawn,
             group);
    frameBox(g, f, {left + 0.5f * t, base + 0.5f * floorH, 0.5f * roomD}, {t, floorH, roomD}, walls, Solidly, group);
    // The door leaf stands open against the wall, inside.
    frameBox(g, f, {doorX - 0.5f * door - 0.05f, base + 1.15f, 0.5f * door + t}, {0.06f, 2.3f, door - 0.1f},
             {kDoor}, Solidly, group);
    const Polygon floor = orientedRectangle(f.ground(roomX, 0.5f * roomD), f.along, roomW - 2 * t, roomD - 2 * t);
    g.overlay(floor, base + 0.01f, {kInteriorFloor}, CityArea::Interior);
    // Plastered walls and ceiling inside (the building's outer walls carry windows).
    const Look plaster{kPlaster, false};
    // The plaster is a set of thin panels just in front of the inner faces, drawn without
    // collision, so the room's walking space is still set by the solid walls.
    const float inner = roomW - 2.0f * t, innerX = roomX;
    frameBox(g, f, {innerX, base + 0.5f * floorH, roomD - 0.02f}, {inner, floorH, 0.02f}, plaster, Drawn, group);
    frameBox(g, f, {left + t + 0.01f, base + 0.5f * floorH, 0.5f * roomD}, {0.02f, floorH, roomD}, plaster, Drawn, group);
    frameBox(g, f, {left + roomW - 0.01f, base + 0.5f * floorH, 0.5f * roomD}, {0.02f, floorH, roomD}, plaster, Drawn,
             group);
    frameBox(g, f, {innerX, base + floorH - 0.01f, 0.5f * roomD}, {roomW, 0.02f, roomD}, plaster, Drawn, group);
    frameBox(g, f, {left + 0.5f * frontLeft, base + 0.5f * floorH, t + 0.01f}, {frontLeft - 0.02f, floorH, 0.02f},
             plaster, Drawn, group);
    frameBox(g, f, {left + roomW - 0.5f * frontRight, base + 0.5f * floorH, t + 0.01f},
             {frontRight - 0.02f, floorH, 0.02f}, plaster, Drawn, group);
    frameBox(g, f, {roomX - 0.6f, base + 0.02f, 0.55f * roomD}, {2.2f, 0.02f, 1.6f}, {Color(0.55f, 0.18f, 0.16f), false},
             Drawn, group);
    // A ceiling light, so the room reads from outside.
    frameBox(g, f, {roomX, base + floorH - 0.06f, 0.5f * roomD}, {0.8f, 0.06f, 0.8f},
             {Color(1, 1, 1), false, SurfaceStyle::Plain, kRoomLight}, Drawn, group);
    // Desk against the back wall with the laptop's place, a chair beside it (the 2.4 × 1.6 m
    // before the desk stay clear: whoever uses the laptop stands there), a bed along the left wall.
    const float deskX = roomX + 1.0f, deskZ = roomD - t - 0.45f;
    frameBox(g, f, {deskX, base + 0.74f, deskZ}, {1.6f, 0.06f, 0.8f}, {Color(0.50f, 0.34f, 0.20f)}, Drawn, group);
    for (float sx : {-0.75f, 0.75f})
        frameBox(g, f, {deskX + sx, base + 0.36f, deskZ}, {0.06f, 0.72f, 0.74f}, {Color(0.42f, 0.28f, 0.16f)}, Drawn,
                 group);
    // One hidden box stands in for the drawn top and legs, which have no colliders, so nothing can
    // slip in between the legs.
    g.unseen(f.at(deskX, base + 0.39f, deskZ), {1.6f, 0.78f, 0.8f}, f.yaw, Solidly, group);
    frameBox(g, f, {deskX, base + 0.78f, deskZ + 0.05f}, {0.36f, 0.02f, 0.26f}, {Color(0.15f, 0.15f, 0.17f)}, Drawn,
             group);
    frameBox(g, f, {deskX + 1.6f, base + 0.45f, deskZ - 0.1f}, {0.5f, 0.9f, 0.5f}, {Color(0.2f, 0.22f, 0.3f)},
             Solidly, group);
    frameBox(g, f, {left + t + 1.0f, base + 0.3f, roomD - t - 1.1f}, {2.0f, 0.6f, 2.2f}, {Color(0.55f, 0.2f, 0.22f)},
             Solidly, group);
    // Recorded as one building over the whole footprint, although the ground floor is made of
    // several boxes.
    g.out.buildings.push_back({f.at(0, 0, 0.5f * depth), {width, depth}, f.yaw, height, group});
    g.landmark("flat.door", f.at(doorX, base, -1.5f), f.yaw, "on the pavement before the door of the player's flat");
    g.landmark("flat", f.at(roomX - 0.8f, base, 0.45f * roomD), f.yaw, "inside the player's flat");
    // 1.3 m before the desk's centre and 0.9 m from its front edge, facing it.
    g.landmark("flat.desk", f.at(deskX, base, deskZ - 1.3f), f.yaw, "before the desk in the flat, where the laptop is");
    g.noProps.push_back(orientedRectangle(f.ground(doorX, -2.0f), f.along, door + 2.0f, 4.5f));
}

struct EdgePlan {
    std::vector<Reserved> reserved;
};

// Cuts the reserved parts out of the edge's usable span and packs the free runs with buildings
// side by side. reserved is a copy because it is sorted here.
void fillEdge(Gen& g, Rng& rng, const Block& b, std::size_t i, float depth, const Vec2 span, std::vector<Reserved> reserved) {
    const DistrictStyle& style = b.district->style;
    const Vec2 a = b.lot[i], e = b.lot[(i + 1) % b.lot.size()];
    const Vec2 u = glm::normalize(e - a);
    std::sort(reserved.begin(), reserved.end(), [](const Reserved& x, const Reserved& y) { return x.from < y.from; });
    std::vector<Vec2> runs;
    float t = span.x;
    for (const Reserved& r : reserved) {
        if (r.from > t)
            runs.push_back({t, std::min(r.from, span.y)});
        // max copes with overlapping reservations. A span of 0.3 to 60 with 26 to 34 reserved
        // gives the runs 0.3 to 26 and 34 to 60.
        t = std::max(t, r.to);
    }
    if (span.y > t)
        runs.push_back({t, span.y});
    for (const Vec2& run : runs) {
        float at = run.x;
        // A rest below 0.6 of the smallest frontage is left open. A run that came out reversed,
        // past the end of the span, fails this test as well.
        while (run.y - at >= style.frontage.x * 0.6f) {
            float w = rng.range(style.frontage);
            // The last building takes the whole rest when too little would remain, which also
            // stops it overrunning. With a smallest frontage of 10, drawing 17 of 24 m would leave
            // 7, under 8, so it becomes 24 m wide.
            if (run.y - at - w < style.frontage.x * 0.8f)
                w = run.y - at;
            // The inner max keeps the range in order on small lots where depth is less than the
            // style's minimum; the outer min then holds the building to depth.
            const float dd = std::min(depth, rng.range(style.depth.x, std::max(style.depth.x, depth)));
            const Frame f(a + u * (at + 0.5f * w), u);
            building(g, rng, style, f, w, dd, b.group);
            at += w;
            // Now and then an alley through to the courtyard.
            if (run.y - at > style.frontage.x * 1.5f && rng.chance(style.alleys)) {
                // Keeps the pavement in front of the alley's mouth free of props: the rectangle is
                // centred 2 m outside the building line.
                g.noProps.push_back(orientedRectangle(a + u * (at + 0.5f * kAlleyWidth) - inwardNormal(b.lot, i) * 2.0f,
                                                      u, kAlleyWidth, 4.0f));
                at += kAlleyWidth;
            }
        }
    }
}

// Where a diagonal avenue leaves a sharp corner no building fits into, a small garden: grass,
// a tree and a bench facing the avenue.
void cornerGardens(Gen& g, Rng& rng, const Block& b) {
    const std::size_t n = b.lot.size();
    for (std::size_t i = 0; i < n; ++i) {
        // a and c point from the corner along its two edges, so their dot product is the cosine of
        // the corner's angle.
        const Vec2 at = b.lot[i], prev = b.lot[(i + n - 1) % n], next = b.lot[(i + 1) % n];
        const Vec2 a = glm::normalize(prev - at), c = glm::normalize(next - at);
        if (glm::dot(a, c) < 0.5f)
            continue; // wider than 60 degrees: buildings reach into it
        const Vec2 bisector = glm::normalize(a + c);
        // Keeps the tip of the lot, up to 14 m from the corner measured along the bisector.
        const Polygon garden = clip(b.lot, -bisector, -glm::dot(bisector, at) - 14.0f);
        if (garden.size() < 3)
            continue;
        g.overlay(garden, kPavementTop + 0.01f, {vary(rng, Color(0.32f, 0.48f, 0.26f))}, CityArea::Park);
        // Tree and bench are tested against footprints, so the block's buildings must already have
        // been placed. The bench is nearer the tip, where a 60 degree corner is about 4.8 m wide.
        const Vec2 treeAt = at + bisector * 8.0f;
        if (g.clearOfFootprints(treeAt, 2.0f))
            tree(g, rng, treeAt, kPavementTop, 1.1f, b.group);
        const Vec2 benchAt = at + bisector * 4.2f;
        if (g.clearOfFootprints(benchAt, 1.2f))
            bench(g, benchAt, yawOf(-bisector), kPavementTop, b.group);
    }
}

void buildingBlock(Gen& g, const Block& b) {
    const DistrictStyle& style = b.district->style;
    // Seeded from the city seed and the block's own place, so a block looks the same whatever
    // order the blocks are built in.
    Rng rng(mixSeed(g.d.seed, static_cast<std::uint64_t>(b.coord.column), static_cast<std::uint64_t>(b.coord.row),
                    static_cast<std::uint64_t>(b.part)));
    // Keep the buildings of opposite sides apart, whatever the district asks for.
    float shortest = 1e9f;
    for (std::size_t i = 0; i < b.lot.size(); ++i)
        shortest = std::min(shortest, glm::length(b.lot[(i + 1) % b.lot.size()] - b.lot[i]));
    // Two facing rows take at most 76% of the shortest side: 30 m gives 11.4 m each and leaves 7.2
    // m between. Very small lots use 6 m instead, and the style's maximum caps the result either
    // way.
    const float depth = std::min(style.depth.y, std::max(6.0f, 0.38f * shortest));

    const YardEntry* yardEntry = nullptr;
    for (const YardEntry& y : g.d.yards)
        if (y.block == b.coord)
            yardEntry = &y;
    std::size_t alleyEdge = 0;
    // Negative until an edge has taken the yard's alley.
    float alleyAt = -1.0f;

    const std::size_t n = b.lot.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<float> margins(n, 0.3f);
        margins[(i + 1) % n] = depth + 0.3f; // the next side owns the corner
        const Vec2 span = stripInterval(b.lot, i, depth, margins);
        // A side with under 4 m of usable length is skipped whole, including any garage, flat or
        // alley meant for it.
        if (span.y - span.x < 4.0f)
            continue;
        const Vec2 a = b.lot[i], e = b.lot[(i + 1) % n];
        const Vec2 u = glm::normalize(e - a);
        const float mid = 0.5f * (span.x + span.y);
        std::vector<Reserved> reserved;
        const bool straight = !b.diagonalEdge[i];
        if (straight && g.d.garage && g.d.garage->block == b.coord && g.d.garage->side == b.sides[i]) {
            // 8 m for a garage 6.4 m wide leaves 0.8 m free at each side.
            reserved.push_back({mid - 4.0f, mid + 4.0f});
            garage(g, Frame(a + u * mid, u), b.group);
        }
        if (straight && g.d.flat && g.d.flat->block == b.coord && g.d.flat->side == b.sides[i]) {
            // With a garage in the same block the flat moves 12 m along. On a shared side the
            // garage's part ends at mid + 4 and the flat's starts at mid + 6.
            const float w = 12.0f, at = g.d.garage && g.d.garage->block == b.coord ? mid + 12.0f : mid;
            reserved.push_back({at - 0.5f * w, at + 0.5f * w});
            flat(g, rng, style, Frame(a + u * at, u), w, std::min(depth, 11.0f), b.group);
        }
        if (straight && yardEntry && yardEntry->alley == b.sides[i]) {
            // The alley starts at the middle and jumps past each reservation it overlaps, leaving
            // 4 m between. One pass is enough because garage and flat are listed in order along
            // the edge: past the garage it lands at mid + 9.8, then past a shifted flat at mid +
            // 23.8.
            float at = mid;
            for (const Reserved& r : reserved)
                if (at + 0.5f * kAlleyWidth > r.from && at - 0.5f * kAlleyWidth < r.to)
                    at = r.to + 0.5f * kAlleyWidth + 4.0f;
            reserved.push_back({at - 0.5f * kAlleyWidth, at + 0.5f * kAlleyWidth});
            g.noProps.push_back(orientedRectangle(a + u * at - inwardNormal(b.lot, i) * 2.0f, u, kAlleyWidth, 4.0f));
            alleyEdge = i;
            alleyAt = at;
        }
        // Runs after the features have made their reservations, so buildings fill what is left of
        // the side.
        fillEdge(g, rng, b, i, depth, span, reserved);
    }

    // A fenced yard takes the place of both the corner gardens and the courtyard. If no side could
    // take its alley, the block is finished like any other.
    if (yardEntry && alleyAt >= 0.0f) {
        yard(g, b, *yardEntry, depth, alleyEdge, alleyAt);
        return;
    }
    cornerGardens(g, rng, b);
    // The courtyard: grass, a few trees.
    const Polygon court = inset(b.lot, style.depth.x);
    // The grass starts at the shallowest building depth so that it meets the backs of shallow
    // buildings too. Courts of 60 square metres or less get none.
    if (court.size() >= 3 && std::abs(signedArea(court)) > 60.0f) {
        g.overlay(court, kPavementTop + 0.01f, {vary(rng, kCourtyard)}, CityArea::Yard);
        // Trees use a deeper inset, 2.5 m behind the deepest building, to stay away from the
        // walls.
        const Polygon inner = inset(b.lot, depth + 2.5f);
        if (inner.size() >= 3) {
            const int trees = 1 + rng.below(3);
            for (int k = 0; k < trees; ++k) {
                // The offset scales with the side of a square of equal area: 400 square metres
                // allows up to 7 m each way from the centre.
                const Vec2 c = centroid(inner);
                const Vec2 p = c + Vec2(rng.range(-0.35f, 0.35f), rng.range(-0.35f, 0.35f)) *
                                       std::sqrt(std::abs(signedArea(inner)));
                // A spot outside or too near the edge is dropped and not drawn again, so a
                // courtyard can have fewer trees than the number chosen, or none.
                if (!contains(inner, p, 1.5f))
                    continue;
                const float h = rng.range(3.0f, 5.0f);
                g.cylinder(onGround(p, kPavementTop + 0.5f * h), 0.35f, h, {Color(0.36f, 0.26f, 0.18f)}, Solidly,
                           b.group);
                g.sphere(onGround(p, kPavementTop + h + 1.2f), rng.range(3.2f, 4.6f), {vary(rng, Color(0.24f, 0.42f, 0.20f), 0.15f)});
            }
        }
    }
}

} // namespace

// A block with no entry in the description counts as buildings; the null test must come first.
// Blocks with another use are passed over here.
void buildBuildings(Gen& g) {
    for (const Block& b : g.blocks)
        if (!b.entry || b.entry->use == BlockUse::Buildings)
            buildingBlock(g, b);
}

} // namespace engine::citygen
