// A compact bounding-volume tree for the world's queries: four boxes per node in one
// flat array, tested together, walked nearest-first by rays so that a close hit ends the
// walk. The backend's broadphase serves the solver; queries use these trees, which stay in
// cache and stop early. Private to engine/physics.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class FlatBvh {
public:
    struct Item {
        Vec3 lo{0.0f};
        Vec3 hi{0.0f};
        std::uint32_t id = 0;
    };

    // Told about each item a ray reaches, nearest box first; returns the distance beyond
    // which nothing matters any more (the best hit so far, or the ray's length).
    class RayVisitor {
    public:
        virtual float visit(std::uint32_t id) = 0;

    protected:
        ~RayVisitor() = default;
    };

    // Builds the tree of the items, reordering them.
    void build(std::vector<Item>& items);
    void clear();
    // New boxes for the same items, keeping the tree: boundsOf(id, lo, hi) gives each item's
    // box. Cheaper than a build when only the boxes moved; the tree's shape ages meanwhile.
    template <class F> void refit(F&& boundsOf);
    bool empty() const { return nodes_.empty(); }

    // Walks the items whose boxes the ray from o along unit direction d meets within
    // `limit`. invD holds 1/d per axis (infinite for a zero component).
    void raycast(Vec3 o, Vec3 invD, float limit, RayVisitor& visitor) const;
    // Appends the ids of items whose boxes overlap [lo, hi].
    void overlap(Vec3 lo, Vec3 hi, std::vector<std::uint32_t>& out) const;

private:
    // Lane i holds a child box; `child` is a node index, or an item id when the lane's bit
    // is set in `itemLanes`. Lanes past `lanes` are empty.
    struct alignas(16) Node {
        float lo[3][4];
        float hi[3][4];
        std::uint32_t child[4];
        std::uint32_t lanes;
        std::uint32_t itemLanes;
    };
    struct Binary {
        Vec3 lo, hi;
        std::int32_t left, right; // -1 for a leaf
        std::uint32_t item;
    };
    std::int32_t buildBinary(std::vector<Item>& items, std::uint32_t first, std::uint32_t count,
                             int largeSplitsLeft);
    std::uint32_t collapse(std::int32_t binary);

    std::vector<Binary> binary_;
    std::vector<Node> nodes_;
    Vec3 rootLo_{0.0f}, rootHi_{0.0f};
};

template <class F> void FlatBvh::refit(F&& boundsOf) {
    // A node's children come after it in the array: walking backwards meets children first.
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        Node& n = nodes_[i];
        for (std::uint32_t l = 0; l < n.lanes; ++l) {
            Vec3 lo, hi;
            if (n.itemLanes & (1u << l)) {
                boundsOf(n.child[l], lo, hi);
            } else {
                const Node& c = nodes_[n.child[l]];
                lo = Vec3(c.lo[0][0], c.lo[1][0], c.lo[2][0]);
                hi = Vec3(c.hi[0][0], c.hi[1][0], c.hi[2][0]);
                for (std::uint32_t k = 1; k < c.lanes; ++k) {
                    lo = glm::min(lo, Vec3(c.lo[0][k], c.lo[1][k], c.lo[2][k]));
                    hi = glm::max(hi, Vec3(c.hi[0][k], c.hi[1][k], c.hi[2][k]));
                }
            }
            for (int a = 0; a < 3; ++a) {
                n.lo[a][l] = lo[a];
                n.hi[a][l] = hi[a];
            }
        }
    }
    if (nodes_.empty())
        return;
    const Node& root = nodes_.front();
    rootLo_ = Vec3(root.lo[0][0], root.lo[1][0], root.lo[2][0]);
    rootHi_ = Vec3(root.hi[0][0], root.hi[1][0], root.hi[2][0]);
    for (std::uint32_t k = 1; k < root.lanes; ++k) {
        rootLo_ = glm::min(rootLo_, Vec3(root.lo[0][k], root.lo[1][k], root.lo[2][k]));
        rootHi_ = glm::max(rootHi_, Vec3(root.hi[0][k], root.hi[1][k], root.hi[2][k]));
    }
}

} // namespace engine::physics_detail
