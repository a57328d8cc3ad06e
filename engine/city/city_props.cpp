// Street furniture and the props placed along every street: lamps along the kerbs, trees
// between them where the district plants them, traffic-light poles at signalled crossings,
// and cars parked in the parking strips (with some empty spots kept as landmarks).
#include "engine/city/city_gen.h"

#include <algorithm>
#include <cmath>

namespace engine::citygen {

namespace {

const Color kLampPost{0.17f, 0.19f, 0.21f};
const Color kLampLight{1.0f, 0.86f, 0.58f};
const Color kTrunk{0.36f, 0.26f, 0.17f};
const Color kLeaves{0.24f, 0.42f, 0.20f};
const Color kBenchWood{0.50f, 0.34f, 0.20f};
const Color kBollard{0.25f, 0.26f, 0.28f};
const Color kCrate{0.60f, 0.45f, 0.26f};
// parkedCar picks from this list with below(8), so a change in the number of colours has to be
// made there too.
const Color kCarColors[] = {{0.70f, 0.12f, 0.10f}, {0.12f, 0.22f, 0.48f}, {0.85f, 0.85f, 0.82f}, {0.10f, 0.10f, 0.11f},
                            {0.45f, 0.47f, 0.50f}, {0.20f, 0.40f, 0.25f}, {0.82f, 0.62f, 0.14f}, {0.35f, 0.20f, 0.35f}};
const Color kGlass{0.12f, 0.15f, 0.19f};
const Color kTyre{0.07f, 0.07f, 0.08f};

} // namespace

// base is the height of the ground the post stands on, and armDir may have any length except zero.
// Only the post is placed Solidly; the arm and the lit head are Drawn. The arm is 1.4 m long and
// centred 0.7 m out, so it starts at the post's axis.
void lamp(Gen& g, Vec2 at, Vec2 armDir, float base, int group) {
    const Vec2 arm = glm::normalize(armDir);
    g.cylinder(onGround(at, base + 3.0f), 0.18f, 6.0f, {kLampPost}, Solidly, group);
    g.box(onGround(at + arm * 0.7f, base + 5.95f), {0.08f, 0.08f, 1.4f}, yawOf(arm), {kLampPost}, Drawn);
    g.box(onGround(at + arm * 1.35f, base + 5.85f), {0.32f, 0.14f, 0.55f}, yawOf(arm),
          {Color(0.9f, 0.85f, 0.7f), false, SurfaceStyle::Plain, kLampLight}, Drawn);
}

// The sizes and colours come from the caller's rng, so adding or reordering draws here changes
// everything the caller draws afterwards. The trunk is centred at half its height to stand on
// base, and it alone is placed Solidly.
void tree(Gen& g, Rng& rng, Vec2 at, float base, float scale, int group) {
    const float trunk = rng.range(2.4f, 3.2f) * scale;
    g.cylinder(onGround(at, base + 0.5f * trunk), 0.32f * scale, trunk, {kTrunk}, Solidly, group);
    const Color leaves = vary(rng, kLeaves, 0.18f);
    const float crown = rng.range(3.0f, 4.0f) * scale;
    g.sphere(onGround(at, base + trunk + 0.35f * crown), crown, {leaves});
    // The second, smaller crown takes more draws than a tree without it, so how far the stream
    // advances differs from tree to tree.
    if (rng.chance(0.6f))
        g.sphere(onGround(at + Vec2(rng.range(-0.6f, 0.6f), rng.range(-0.6f, 0.6f)) * scale,
                          base + trunk + 0.75f * crown),
                 crown * 0.7f, {vary(rng, leaves, 0.08f)});
}

void bench(Gen& g, Vec2 at, float yaw, float base, int group) {
    const Vec2 forward = dirOf(yaw);
    g.box(onGround(at, base + 0.45f), {1.8f, 0.08f, 0.5f}, yaw, {kBenchWood}, Drawn);
    g.box(onGround(at - forward * 0.25f, base + 0.75f), {1.8f, 0.5f, 0.06f}, yaw, {kBenchWood}, Drawn);
    for (float s : {-0.75f, 0.75f})
        g.box(onGround(at + dirOf(yaw + 90.0f) * s, base + 0.22f), {0.08f, 0.44f, 0.45f}, yaw, {kLampPost}, Drawn);
    // One unseen box stands in for the seat, back and legs, which are Drawn only. It is moved
    // slightly backwards because the back rest sits behind the seat.
    g.unseen(onGround(at - forward * 0.05f, base + 0.5f), {1.8f, 1.0f, 0.6f}, yaw, Solidly, group);
}

void parkedCar(Gen& g, Rng& rng, Vec2 at, float yaw, float base, int group) {
    const Color body = kCarColors[rng.below(8)];
    const Vec2 forward = dirOf(yaw), side = dirOf(yaw + 90.0f);
    const float length = rng.range(4.0f, 4.6f), width = 1.8f;
    g.box(onGround(at, base + 0.6f), {width, 0.7f, length}, yaw, {body}, Drawn);
    g.box(onGround(at - forward * 0.25f, base + 1.22f), {width - 0.16f, 0.55f, length * 0.52f}, yaw, {kGlass}, Drawn);
    g.box(onGround(at - forward * 0.25f, base + 1.52f), {width - 0.2f, 0.06f, length * 0.5f}, yaw, {body}, Drawn);
    for (float fz : {-0.36f, 0.36f})
        for (float sx : {-0.5f, 0.5f}) {
            Mat4 m(1.0f);
            // For a 4 m car the wheel centres lie 1.44 m ahead of and behind the middle and 0.85 m
            // to each side, just within the 0.9 m half width of the body.
            const Vec2 c = at + forward * (fz * length) + side * (sx * (width - 0.1f));
            // A wheel: the cylinder's axis turned to run across the car.
            m[0] = Vec4(forward.x, 0.0f, forward.y, 0.0f) * 0.66f;
            m[1] = Vec4(side.x, 0.0f, side.y, 0.0f) * 0.24f;
            m[2] = Vec4(0.0f, 1.0f, 0.0f, 0.0f) * 0.66f;
            // The centre is raised by half of the 0.66 scale, so the tyre rests on base.
            m[3] = Vec4(c.x, base + 0.33f, c.y, 1.0f);
            g.piece(MeshKind::Cylinder, m, {kTyre});
        }
    // The unseen box is as wide and as long as the body and reaches from 0.03 to 1.53 m above
    // base, one simple shape for all the drawn parts.
    g.unseen(onGround(at, base + 0.78f), {width, 1.5f, length}, yaw, Solidly, group);
}

void bollard(Gen& g, Vec2 at, float base, int group) {
    g.cylinder(onGround(at, base + 0.45f), 0.24f, 0.9f, {kBollard}, Solidly, group);
}

void crateStack(Gen& g, Rng& rng, Vec2 at, float yaw, float base, int group) {
    const Vec2 side = dirOf(yaw + 90.0f), forward = dirOf(yaw);
    // Offsets are sideways, then forward. The two crates at 0.62 to each side leave 0.04 m between
    // their 1.2 m widths before the small random turns.
    const Vec2 offsets[4] = {{-0.62f, 0.0f}, {0.62f, 0.0f}, {0.0f, 1.25f}, {0.0f, 0.0f}};
    for (int k = 0; k < 3; ++k) {
        const Vec2 p = at + side * offsets[k].x + forward * offsets[k].y;
        g.box(onGround(p, base + 0.6f), Vec3(1.2f), yaw + rng.range(-4.0f, 4.0f), {vary(rng, kCrate, 0.1f)}, Drawn);
    }
    // The top crate is centred at 1.8: the 1.2 m of the crates below plus half its own height.
    g.box(onGround(at, base + 1.8f), Vec3(1.2f), yaw + rng.range(-8.0f, 8.0f), {vary(rng, kCrate, 0.1f)}, Drawn);
    g.unseen(onGround(at + forward * 0.3f, base + 1.2f), {2.5f, 2.4f, 2.5f}, yaw, Solidly, group);
}

namespace {

// Lamps (and trees between them) along every kerb of blocks with pavements.
void kerbProps(Gen& g, const Block& b) {
    const bool plaza = b.entry && b.entry->use == BlockUse::Plaza;
    if (plaza)
        return;
    // Each block seeds its own stream from its place and part, so changing the props of one block
    // leaves the others as they were.
    Rng rng(mixSeed(g.d.seed, static_cast<std::uint64_t>(b.coord.column), static_cast<std::uint64_t>(b.coord.row),
                    static_cast<std::uint64_t>(200 + b.part)));
    const float treeChance = b.district ? b.district->style.streetTrees : 0.0f;
    for (std::size_t i = 0; i < b.kerb.size(); ++i) {
        const Vec2 a = b.kerb[i], e = b.kerb[(i + 1) % b.kerb.size()];
        const float len = glm::length(e - a);
        if (len < 14.0f)
            continue;
        const Vec2 u = (e - a) / len, n = inwardNormal(b.kerb, i);
        // Spacing is evened out to fill the edge. A 60 m edge gets 2 lamps in steps of 30, at 15
        // and 45 m, with a possible tree at 30; an edge of 14 m gets one lamp in the middle and no
        // tree.
        const int count = std::max(1, static_cast<int>(len / 26.0f));
        const float step = len / static_cast<float>(count);
        for (int k = 0; k < count; ++k) {
            const Vec2 at = a + u * (step * (static_cast<float>(k) + 0.5f)) + n * 0.7f;
            // n points into the block, so -n hangs the lamp's arm out over the street.
            if (g.clearOfNoProps(at, 0.6f) && g.clearOfFootprints(at, 0.5f))
                lamp(g, at, -n, kPavementTop, b.group);
            const Vec2 treeAt = a + u * (step * static_cast<float>(k + 1)) + n * 1.1f;
            // The chance is drawn before the clearance tests, so a blocked spot uses up a draw as
            // well. The last step is left out because its tree would stand at the corner.
            if (k + 1 < count && rng.chance(treeChance) && g.clearOfNoProps(treeAt, 1.0f) &&
                g.clearOfFootprints(treeAt, 1.2f)) {
                // The patch under the tree lies 0.01 above the pavement so that the two surfaces
                // do not coincide.
                g.overlay(orientedRectangle(treeAt, u, 1.3f, 1.3f), kPavementTop + 0.01f, {Color(0.26f, 0.22f, 0.18f)},
                          std::nullopt);
                tree(g, rng, treeAt, kPavementTop, 0.9f, b.group);
            }
        }
    }
}

// Poles at the corners of signalled crossings, on the right of each arriving lane.
void trafficLights(Gen& g) {
    for (std::size_t ni = 0; ni < g.nodes.size(); ++ni) {
        // Nodes and intersections share their index, so the lane graph must be built before this
        // runs.
        if (g.out.lanes.intersections[ni].control != StopRule::Lights)
            continue;
        const Node& n = g.nodes[ni];
        for (const Arm& arm : n.arms) {
            const Street& st = g.streets[static_cast<std::size_t>(arm.street)];
            const Vec2 right(arm.dir.y, -arm.dir.x);
            // arm.dir points away from the crossing, so the right of an arriving car is the
            // opposite of right here. For an arm along (0, 1), right is (1, 0) and the pole goes
            // to the -x side, 0.6 m beyond the half width.
            const Vec2 at = n.at + arm.dir * (arm.stop - 0.5f) - right * (st.halfWidth() + 0.6f);
            g.cylinder(onGround(at, kPavementTop + 2.0f), 0.16f, 4.0f, {kLampPost}, Solidly);
            g.box(onGround(at, kPavementTop + 4.4f), {0.35f, 1.0f, 0.3f}, yawOf(arm.dir), {Color(0.1f, 0.1f, 0.1f)}, Drawn);
        }
    }
}

// Cars along the parking strips of the streets that have them; every so often an empty spot
// becomes a named parking place.
void parking(Gen& g) {
    // Both counters run across all streets, so the named spots are spread over the city and their
    // numbers do not repeat.
    int named = 0, empty = 0;
    for (std::size_t s = 0; s < g.streets.size(); ++s) {
        const Street& st = g.streets[s];
        if (st.kind->parking <= 0.0f)
            continue;
        Rng rng(mixSeed(g.d.seed, 300, s));
        const Node& na = g.nodes[static_cast<std::size_t>(st.a)];
        const Node& nb = g.nodes[static_cast<std::size_t>(st.b)];
        Vec2 u = glm::normalize(nb.at - na.at);
        // The stop distances are kept on the nodes' arms, so each end looks up the arm that
        // belongs to this street.
        float stopA = 0.0f, stopB = 0.0f;
        for (const Arm& a : na.arms)
            if (a.street == static_cast<int>(s))
                stopA = a.stop;
        for (const Arm& a : nb.arms)
            if (a.street == static_cast<int>(s))
                stopB = a.stop;
        const float len = glm::length(nb.at - na.at);
        const Vec2 right(u.y, -u.x);
        // The middle of the parking strip, measured from the centre line: two lanes of 3.2 m and a
        // 2.2 m strip give 7.5.
        const float off = static_cast<float>(st.kind->lanes) * st.kind->laneWidth + 0.5f * st.kind->parking;
        for (float side : {1.0f, -1.0f}) {
            const float facing = yawOf(side > 0 ? u : -u); // parked the way the kerb lane drives
            // t is where a spot starts and t + 3 its middle; spots keep 5 m from both stop lines.
            // On a 100 m street with stops at 12, t runs from 17 in steps of 6.2 up to 79, which
            // makes 11 spots.
            for (float t = stopA + 5.0f; t + 3.0f < len - stopB - 5.0f; t += 6.2f) {
                const Vec2 at = na.at + u * (t + 3.0f) + right * (side * off);
                // Spots in a no-props zone are skipped before the draw, so they count neither as
                // parked nor as empty.
                if (!g.clearOfNoProps(at, 1.0f))
                    continue;
                if (rng.chance(0.42f)) {
                    parkedCar(g, rng, at, facing, 0.0f, 0);
                } else if (++empty % 23 == 0 && named < 8) {
                    g.landmark("parking." + std::to_string(++named), onGround(at), facing,
                               "an empty parking spot along the kerb, facing the traffic's way");
                }
            }
        }
    }
}

} // namespace

// Needs the nodes, stop lines, no-props zones and lane graph that buildStreets fills in, and the
// finished list of blocks.
void buildStreetProps(Gen& g) {
    trafficLights(g);
    for (const Block& b : g.blocks)
        kerbProps(g, b);
    parking(g);
}

} // namespace engine::citygen
