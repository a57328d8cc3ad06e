#include "engine/core/object.h"

#include <vector>

namespace engine {

namespace {
struct Slot {
    Object* ptr = nullptr;
    std::uint32_t gen = 1;
};
// One table for the process: references are checked against it on every access.
std::vector<Slot>& slots() {
    static std::vector<Slot> table;
    return table;
}
std::vector<std::uint32_t>& freeSlots() {
    static std::vector<std::uint32_t> list;
    return list;
}
} // namespace

Object::Object() {
    auto& table = slots();
    auto& free = freeSlots();
    if (!free.empty()) {
        slot_ = free.back();
        free.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(table.size());
        table.push_back({});
    }
    table[slot_].ptr = this;
    gen_ = table[slot_].gen;
}

Object::~Object() {
    auto& table = slots();
    table[slot_].ptr = nullptr;
    ++table[slot_].gen;
    freeSlots().push_back(slot_);
}

Object* Object::resolve(std::uint32_t slot, std::uint32_t generation) {
    const auto& table = slots();
    if (slot >= table.size())
        return nullptr;
    const Slot& s = table[slot];
    return s.gen == generation ? s.ptr : nullptr;
}

} // namespace engine
