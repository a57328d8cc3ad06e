/*
 * Builds a bounding-box tree over items and answers ray and box queries from it. A build first
 * splits the items into a temporary binary tree, then folds that into four-lane nodes in one
 * array, with the root at index 0 and parents ahead of their children. Both queries walk that
 * array with a small stack of their own instead of recursing. The ray walk goes nearest first and
 * shortens its reach by what the visitor returns, while the box walk collects ids in no useful
 * order. Queries only read the arrays, so they must not overlap with a build.
 */
#include "engine/physics/physics_bvh.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics_detail {
namespace {

// Half the surface area, which is enough because results are only compared with each other: a 2 x
// 3 x 4 box gives 6 + 12 + 8 = 26.
float area(Vec3 lo, Vec3 hi) {
    const Vec3 e = hi - lo;
    return e.x * e.y + e.y * e.z + e.z * e.x;
}

// Infinite inverses (axis-parallel rays) become huge finite ones of the same sign, so the
// slab tests never meet 0 × inf.
Vec3 finiteInverse(Vec3 invD) {
    // With 1e30, a parallel ray starting at 0 between planes -1 and 1 gets the range -1e30 to
    // 1e30, which restricts nothing. Between planes 1 and 2 its entry is 1e30, beyond any ordinary
    // limit, so it misses.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(invD[i]))
            invD[i] = std::copysign(1e30f, invD[i]);
    return invD;
}

// Returns the distance at which the ray enters the box, 0 when it starts inside, or -1 for a miss.
// Along x from 0 with inverse 1, a box from 2 to 5 gives 2 under a limit of 10 and -1 under a
// limit of 1.
float slab(Vec3 o, Vec3 invD, float limit, Vec3 lo, Vec3 hi) {
    float tMin = 0.0f, tMax = limit;
    for (int i = 0; i < 3; ++i) {
        const float t0 = (lo[i] - o[i]) * invD[i];
        const float t1 = (hi[i] - o[i]) * invD[i];
        tMin = std::max(tMin, std::min(t0, t1));
        tMax = std::min(tMax, std::max(t0, t1));
    }
    return tMin <= tMax ? tMin : -1.0f;
}

} // namespace

// The root box is left as it was; queries test for an empty node array before they use it.
void FlatBvh::clear() {
    nodes_.clear();
    binary_.clear();
}

void FlatBvh::build(std::vector<Item>& work) {
    nodes_.clear();
    binary_.clear();
    if (work.empty())
        return;
    // A binary tree with n leaves has 2n - 1 nodes, so this is enough for the whole build.
    binary_.reserve(2 * work.size());
    const std::int32_t root = buildBinary(work, 0, static_cast<std::uint32_t>(work.size()), 8);
    rootLo_ = binary_[static_cast<std::size_t>(root)].lo;
    rootHi_ = binary_[static_cast<std::size_t>(root)].hi;
    nodes_.reserve(work.size() / 2 + 1);
    // A leaf root has to be handled apart: collapse starts from its argument's two children, and a
    // leaf has -1 for both.
    if (binary_[static_cast<std::size_t>(root)].left < 0) {
        // A single item still gets a node, so the walk has one shape.
        Node n{};
        for (int a = 0; a < 3; ++a) {
            n.lo[a][0] = rootLo_[a];
            n.hi[a][0] = rootHi_[a];
        }
        n.child[0] = binary_[static_cast<std::size_t>(root)].item;
        n.lanes = 1;
        n.itemLanes = 1;
        nodes_.push_back(n);
    } else {
        collapse(root);
    }
    binary_.clear();
}

// Builds the subtree for items[first, first + count), with count at least 1, and returns its
// index. It claims its own entry before recursing and fills in the box afterwards from the two
// children.
std::int32_t FlatBvh::buildBinary(std::vector<Item>& items, std::uint32_t first, std::uint32_t count,
                                  int largeSplitsLeft) {
    const auto index = static_cast<std::int32_t>(binary_.size());
    binary_.push_back({});
    if (count == 1) {
        binary_.back() = {items[first].lo, items[first].hi, -1, -1, items[first].id};
        return index;
    }
    Vec3 lo{INFINITY}, hi{-INFINITY}, cLo{INFINITY}, cHi{-INFINITY};
    std::uint32_t largest = first;
    for (std::uint32_t i = first; i < first + count; ++i) {
        lo = glm::min(lo, items[i].lo);
        hi = glm::max(hi, items[i].hi);
        const Vec3 c = (items[i].lo + items[i].hi) * 0.5f;
        cLo = glm::min(cLo, c);
        cHi = glm::max(cHi, c);
        if (area(items[i].lo, items[i].hi) > area(items[largest].lo, items[largest].hi))
            largest = i;
    }
    std::uint32_t half = count / 2;
    // With a ground of 100 x 1 x 100 (area 10200) in a node of 100 x 20 x 100 (area 14000), 10200
    // exceeds 7000 and the ground is split off.
    const bool large =
        largeSplitsLeft > 0 && area(items[largest].lo, items[largest].hi) > 0.5f * area(lo, hi);
    if (large) {
        // One item spans most of the node (the ground under a town): it gets a side of its
        // own here, so it does not widen every box on the way down to it. A few per path at
        // most, so that nested large items cannot make the tree deep.
        std::swap(items[first], items[largest]);
        half = 1;
    } else {
        // Median of the centres along their widest spread: every level halves the items.
        const Vec3 spread = cHi - cLo;
        const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
        // Only the partition around the middle matters, so a full sort is not needed. The split
        // goes by count, so items with identical centres are still divided and the recursion ends.
        std::nth_element(items.begin() + first, items.begin() + first + half, items.begin() + first + count,
                         [axis](const Item& a, const Item& b) {
                             // Compares twice the centre, which gives the same order without the
                             // halving.
                             return a.lo[axis] + a.hi[axis] < b.lo[axis] + b.hi[axis];
                         });
    }
    // Both sides inherit the reduced budget, so a path has at most 8 lopsided splits besides the
    // halving ones. A million items thus stay within about 8 + 20 = 28 levels.
    const int budget = large ? largeSplitsLeft - 1 : largeSplitsLeft;
    const std::int32_t left = buildBinary(items, first, half, budget);
    const std::int32_t right = buildBinary(items, first + half, count - half, budget);
    Binary& b = binary_[static_cast<std::size_t>(index)];
    b.lo = glm::min(binary_[static_cast<std::size_t>(left)].lo, binary_[static_cast<std::size_t>(right)].lo);
    b.hi = glm::max(binary_[static_cast<std::size_t>(left)].hi, binary_[static_cast<std::size_t>(right)].hi);
    b.left = left;
    b.right = right;
    return index;
}

// Turns an inner binary node, never a leaf, into one wide node and recurses for the lanes that are
// still inner.
std::uint32_t FlatBvh::collapse(std::int32_t binary) {
    // Up to four lanes: open the largest inner box until four are there or only leaves are.
    std::int32_t lanes[4] = {binary_[static_cast<std::size_t>(binary)].left,
                             binary_[static_cast<std::size_t>(binary)].right, -1, -1};
    int count = 2;
    while (count < 4) {
        int widest = -1;
        float widestArea = -1.0f;
        for (int i = 0; i < count; ++i) {
            const Binary& b = binary_[static_cast<std::size_t>(lanes[i])];
            if (b.left >= 0 && area(b.lo, b.hi) > widestArea) {
                widest = i;
                widestArea = area(b.lo, b.hi);
            }
        }
        if (widest < 0)
            break;
        const Binary& open = binary_[static_cast<std::size_t>(lanes[widest])];
        // The opened box's right child takes a new lane and its left child replaces it, so each
        // opening adds one lane.
        lanes[count++] = open.right;
        lanes[widest] = open.left;
    }
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    // The node is added before its children, which puts the root at index 0 and each child after
    // its parent; refit's backward walk depends on that order.
    nodes_.push_back(Node{});
    for (int i = 0; i < count; ++i) {
        const Binary& b = binary_[static_cast<std::size_t>(lanes[i])];
        std::uint32_t child;
        bool item = b.left < 0;
        if (item)
            child = b.item;
        else
            child = collapse(lanes[i]);
        // Looked up again for each lane, because the recursion above may have grown the array and
        // moved its nodes.
        Node& n = nodes_[index];
        for (int a = 0; a < 3; ++a) {
            n.lo[a][i] = b.lo[a];
            n.hi[a][i] = b.hi[a];
        }
        n.child[i] = child;
        if (item)
            n.itemLanes |= 1u << i;
    }
    nodes_[index].lanes = static_cast<std::uint32_t>(count);
    return index;
}

void FlatBvh::raycast(Vec3 o, Vec3 inverseDirection, float limit, RayVisitor& visitor) const {
    if (nodes_.empty())
        return;
    const Vec3 invD = finiteInverse(inverseDirection);
    const float rootEntry = slab(o, invD, limit, rootLo_, rootHi_);
    if (rootEntry < 0)
        return;
    struct Pending {
        std::uint32_t ref;
        float entry;
    };
    // Each level leaves at most three siblings waiting. Halving splits keep trees shallow,
    // and the large items taken out first are few (each spans most of what is left).
    Pending stack[192];
    int depth = 0;
    stack[depth++] = {0, rootEntry};
#if defined(__SSE2__)
    const __m128 ox = _mm_set1_ps(o.x), oy = _mm_set1_ps(o.y), oz = _mm_set1_ps(o.z);
    const __m128 ix = _mm_set1_ps(invD.x), iy = _mm_set1_ps(invD.y), iz = _mm_set1_ps(invD.z);
#endif
    while (depth > 0) {
        // A copy, because the children pushed below overwrite this stack entry.
        const Pending p = stack[--depth];
        // The limit may have shrunk since this node was pushed: one waiting at 12 is skipped once
        // a hit at 7 has been found.
        if (p.entry > limit)
            continue;
        const Node& n = nodes_[p.ref];
        alignas(16) float entries[4];
        int hits;
#if defined(__SSE2__)
        {
            // The slab test for four boxes at once, one axis after another. The aligned loads rely
            // on Node's 16-byte alignment.
            __m128 t0 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.lo[0]), ox), ix);
            __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.hi[0]), ox), ix);
            __m128 tMin = _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(t0, t1));
            __m128 tMax = _mm_min_ps(_mm_set1_ps(limit), _mm_max_ps(t0, t1));
            t0 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.lo[1]), oy), iy);
            t1 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.hi[1]), oy), iy);
            tMin = _mm_max_ps(tMin, _mm_min_ps(t0, t1));
            tMax = _mm_min_ps(tMax, _mm_max_ps(t0, t1));
            t0 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.lo[2]), oz), iz);
            t1 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.hi[2]), oz), iz);
            tMin = _mm_max_ps(tMin, _mm_min_ps(t0, t1));
            tMax = _mm_min_ps(tMax, _mm_max_ps(t0, t1));
            hits = _mm_movemask_ps(_mm_cmple_ps(tMin, tMax));
            // Here a missed lane holds its tMin, not slab's -1, so the code below has to go by the
            // hit bits.
            _mm_store_ps(entries, tMin);
        }
#else
        hits = 0;
        for (int i = 0; i < 4; ++i) {
            entries[i] = slab(o, invD, limit, {n.lo[0][i], n.lo[1][i], n.lo[2][i]},
                              {n.hi[0][i], n.hi[1][i], n.hi[2][i]});
            hits |= entries[i] >= 0 ? 1 << i : 0;
        }
#endif
        // Unused lanes hold zero-filled boxes, which a ray through the origin could hit. With 3
        // lanes the mask is 7 and drops the fourth bit.
        hits &= (1 << n.lanes) - 1;
        // Items are tested here and now, nearest first; child nodes go on the stack farthest
        // first, so the nearest comes off next.
        Pending* top = stack + depth;
        int k = 0;
        Pending items[4];
        int itemCount = 0;
        for (int i = 0; i < 4; ++i) {
            if (!(hits & (1 << i)))
                continue;
            const bool item = n.itemLanes & (1u << i);
            Pending* list = item ? items : top;
            int& count = item ? itemCount : k;
            const Pending f{n.child[i], entries[i]};
            int j = count++;
            // An insertion sort in opposite directions: entries 5, 2, 9 become 2, 5, 9 for items
            // and 9, 5, 2 for nodes, leaving 2 on top of the stack.
            while (j > 0 && (item ? list[j - 1].entry > f.entry : list[j - 1].entry < f.entry)) {
                list[j] = list[j - 1];
                --j;
            }
            list[j] = f;
        }
        depth += k;
        // The limit is tested again for each item, since the visit before it may have shortened
        // it. Taking the minimum means a visitor can never lengthen the ray.
        for (int i = 0; i < itemCount; ++i)
            if (items[i].entry <= limit)
                limit = std::min(limit, visitor.visit(items[i].ref));
    }
}

// Appends without clearing the output, so the caller empties it when it wants a fresh list. Boxes
// that merely touch count as overlapping.
void FlatBvh::overlap(Vec3 lo, Vec3 hi, std::vector<std::uint32_t>& out) const {
    if (nodes_.empty() || rootLo_.x > hi.x || rootHi_.x < lo.x || rootLo_.y > hi.y || rootHi_.y < lo.y ||
        rootLo_.z > hi.z || rootHi_.z < lo.z)
        return;
    std::uint32_t stack[192];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& n = nodes_[stack[--depth]];
        // Stopping at the node's lane count keeps the zero-filled unused lanes out of the result.
        for (std::uint32_t i = 0; i < n.lanes; ++i) {
            if (n.lo[0][i] > hi.x || n.hi[0][i] < lo.x || n.lo[1][i] > hi.y || n.hi[1][i] < lo.y ||
                n.lo[2][i] > hi.z || n.hi[2][i] < lo.z)
                continue;
            if (n.itemLanes & (1u << i))
                out.push_back(n.child[i]);
            else
                stack[depth++] = n.child[i];
        }
    }
}

} // namespace engine::physics_detail
