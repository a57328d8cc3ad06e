// The blocks between the streets: each grid cell's kerb line (cut in two where a diagonal
// avenue crosses it, corners rounded off), its building line behind the pavement, the
// pavement slab with its kerb stones, and the road surface under everything.
#include "engine/city/city_gen.h"

#include <algorithm>
#include <cmath>

namespace engine::citygen {
namespace {

const Color kAsphalt{0.25f, 0.26f, 0.28f};
const Color kPavement{0.58f, 0.57f, 0.54f};
const Color kKerb{0.70f, 0.69f, 0.66f};
const Color kPlaza{0.74f, 0.68f, 0.58f};
constexpr float kKerbCut = 3.5f;

bool contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

const StreetKind& lineKind(const CityDescription& d, bool alongZ, int line) {
    // A line running along z sits at a fixed x, so it is looked up among the X lines. A line
    // absent from its list is a street.
    return contains(alongZ ? d.avenueLinesX : d.avenueLinesZ, line) ? d.avenue : d.street;
}

Side sideOf(Vec2 inward) {
    // The normal points into the block, so an edge on the south side has a normal towards +y,
    // which is world z. The 0.9 limit takes normals within about 26 degrees of that axis; the rest
    // are split by the sign of x.
    if (inward.y > 0.9f)
        return Side::South;
    if (inward.y < -0.9f)
        return Side::North;
    return inward.x > 0.0f ? Side::West : Side::East;
}

const BlockEntry* entryOf(const CityDescription& d, BlockCoord b) {
    // The result points into d.blocks and is kept in the Block, so that vector must not be altered
    // while the blocks are in use.
    for (const BlockEntry& s : d.blocks)
        if (s.at == b)
            return &s;
    return nullptr;
}

// The diagonal through a cell, if one crosses it: the line's normal and offset.
bool diagonalThrough(const CityDescription& d, BlockCoord b, Vec2& normal, float& offset) {
    for (const DiagonalAvenue& diag : d.diagonals)
        for (const BlockCoord& c : diagonalBlocks(diag))
            if (c == b) {
                const Vec2 p(d.lineX(diag.from.column), d.lineZ(diag.from.row));
                const Vec2 q(d.lineX(diag.to.column), d.lineZ(diag.to.row));
                // A quarter turn of u gives the normal, and every point on the centre line has the
                // same dot product with it, the offset. From (0, 0) to (100, 100) the normal is
                // about (-0.71, 0.71) and the offset 0.
                const Vec2 u = glm::normalize(q - p);
                normal = {-u.y, u.x};
                offset = glm::dot(normal, p);
                return true;
            }
    return false;
}

void addBlock(Gen& g, BlockCoord coord, int part, const Polygon& kerbLine, const Polygon& lotLine) {
    Block b;
    b.coord = coord;
    b.part = part;
    b.group = g.newGroup();
    b.district = g.d.districtOf(coord);
    b.entry = entryOf(g.d, coord);
    b.kerb = chamfer(kerbLine, kKerbCut);
    b.lot = lotLine;
    // sides and diagonalEdge get one entry for each lot edge, in the same order. A diagonal edge
    // is entered as North whichever way it faces, so check diagonalEdge before using its side.
    for (std::size_t i = 0; i < b.lot.size(); ++i) {
        const Vec2 n = inwardNormal(b.lot, i);
        const bool diagonal = std::abs(n.x) > 0.2f && std::abs(n.y) > 0.2f;
        b.diagonalEdge.push_back(diagonal);
        b.sides.push_back(diagonal ? Side::North : sideOf(n));
    }
    g.blocks.push_back(std::move(b));
}

void makeBlocks(Gen& g) {
    const CityDescription& d = g.d;
    for (int r = 0; r < d.rowCount(); ++r) {
        for (int c = 0; c < d.columnCount(); ++c) {
            const StreetKind& west = lineKind(d, true, c);
            const StreetKind& east = lineKind(d, true, c + 1);
            const StreetKind& south = lineKind(d, false, r);
            const StreetKind& north = lineKind(d, false, r + 1);
            // Cell c lies between lines c and c + 1, and each side is set back by its own street.
            // Lines at x = 0 and 100 with half widths 10 and 6 give a kerb from 10 to 94;
            // pavements of 4 and 3 then put the lot from 14 to 91.
            const Vec2 lo(d.lineX(c) + west.halfWidth(), d.lineZ(r) + south.halfWidth());
            const Vec2 hi(d.lineX(c + 1) - east.halfWidth(), d.lineZ(r + 1) - north.halfWidth());
            const Polygon kerb = rectangle(lo, hi);
            const Polygon lot = rectangle(lo + Vec2(west.pavement, south.pavement), hi - Vec2(east.pavement, north.pavement));
            Vec2 n;
            float offset = 0.0f;
            if (!diagonalThrough(d, {c, r}, n, offset)) {
                addBlock(g, {c, r}, 0, kerb, lot);
                continue;
            }
            const float w = d.avenue.halfWidth(), p = d.avenue.pavement;
            for (int part = 0; part < 2; ++part) {
                const float sign = part == 0 ? 1.0f : -1.0f;
                // Flipping the sign of both normal and offset selects the other side. With offset
                // 20 and w 10, part 0 starts at 30 and part 1 ends at 10, which leaves the avenue
                // 20 wide.
                const Polygon k = clip(kerb, n * sign, offset * sign + w);
                const Polygon l = clip(lot, n * sign, offset * sign + w + p);
                // A part with no room for a lot is dropped whole, its kerb and pavement included.
                if (!k.empty() && !l.empty())
                    addBlock(g, {c, r}, part, k, l);
            }
        }
    }
}

void pave(Gen& g, const Block& b) {
    const bool plaza = b.entry && b.entry->use == BlockUse::Plaza;
    // The plaza lies flush with the road (bollards keep cars off it); pavements are kerbed.
    const float top = plaza ? 0.02f : 0.15f;
    g.slab(b.kerb, -0.05f, top, {plaza ? kPlaza : kPavement, false}, plaza ? CityArea::Plaza : CityArea::Pavement,
           true, b.group);
    if (plaza)
        return;
    for (std::size_t i = 0; i < b.kerb.size(); ++i) {
        const Vec2 a = b.kerb[i], e = b.kerb[(i + 1) % b.kerb.size()];
        const float len = glm::length(e - a);
        // Besides leaving out tiny stones, this keeps the division by len away from zero.
        if (len < 0.3f)
            continue;
        // Moved in by half the stone's width of 0.3, so its outer face lies on the kerb line. At
        // 0.17 high it stands 0.02 above the pavement.
        const Vec2 mid = 0.5f * (a + e) + inwardNormal(b.kerb, i) * 0.15f;
        g.box(onGround(mid, 0.085f), {0.3f, 0.17f, len}, yawOf((e - a) / len), {kKerb, false}, Drawn);
    }
}

void ground(Gen& g) {
    const CityDescription& d = g.d;
    auto outer = [&](Side s) {
        const bool alongZ = s == Side::West || s == Side::East;
        const int line = s == Side::West ? 0 : s == Side::East ? d.columnCount() : s == Side::South ? 0 : d.rowCount();
        const StreetKind& k = lineKind(d, alongZ, line);
        // On the waterfront side the ground ends with the promenade and the outskirts are not
        // added.
        if (d.waterfront.present && d.waterfront.side == s)
            return k.halfWidth() + k.pavement + d.waterfront.promenade;
        return k.halfWidth() + k.pavement + d.outskirts + 2.0f;
    };
    g.out.min = {d.lineX(0) - outer(Side::West), d.lineZ(0) - outer(Side::South)};
    g.out.max = {d.lineX(d.columnCount()) + outer(Side::East), d.lineZ(d.rowCount()) + outer(Side::North)};
    const Vec2 size = g.out.max - g.out.min, mid = 0.5f * (g.out.min + g.out.max);
    g.out.boxes.push_back({onGround(mid, -0.5f), {size.x, 1.0f, size.y}, kIdentity, 10, 0});
    // The roads, out to the far side of the outer streets. The asphalt is drawn a little below
    // the ground it stands for, so that paint and flush paving show above it far off.
    const Vec2 lo(d.lineX(0) - lineKind(d, true, 0).halfWidth(), d.lineZ(0) - lineKind(d, false, 0).halfWidth());
    const Vec2 hi(d.lineX(d.columnCount()) + lineKind(d, true, d.columnCount()).halfWidth(),
                  d.lineZ(d.rowCount()) + lineKind(d, false, d.rowCount()).halfWidth());
    Mat4 plane(1.0f);
    // The extra 1.0 here and in the depth carries the drawn road 0.5 past its extent on each side.
    plane[0].x = hi.x - lo.x + 1.0f;
    plane[2].z = hi.y - lo.y + 1.0f;
    plane[3] = Vec4(0.5f * (lo.x + hi.x), -0.02f, 0.5f * (lo.y + hi.y), 1.0f);
    g.piece(MeshKind::Plane, plane, {kAsphalt, false});
    // The walkable road keeps the exact extent and height 0, without the drawn plane's margin or
    // drop.
    g.walkable(rectangle(lo, hi), 0.0f, CityArea::Road);
}

} // namespace

// makeBlocks() fills the list that the loop paves, so it must run first. Nothing pave() calls may
// add a block, since growing the list could invalidate the loop.
void buildBlocks(Gen& g) {
    ground(g);
    makeBlocks(g);
    for (const Block& b : g.blocks)
        pave(g, b);
}

} // namespace engine::citygen
