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

    void build(const std::vector<Item>& items);
    void clear();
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

} // namespace engine::physics_detail
