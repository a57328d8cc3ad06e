/*
 * Gives each live object a slot in one table and a generation number, and reuses the slots of
 * destroyed objects.
 */
#include "engine/core/object.h"

#include <vector>

namespace engine {

namespace {
// One table for the process: references are checked against it on every access.
std::vector<Object::Slot>& slots() {
    static std::vector<Object::Slot> table;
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
        // Growing the table may move it, so the pointer that resolve() reads is refreshed.
        s_slots = table.data();
        s_slotCount = static_cast<std::uint32_t>(table.size());
    }
    table[slot_].ptr = this;
    gen_ = table[slot_].gen;
}

Object::~Object() {
    auto& table = slots();
    table[slot_].ptr = nullptr;
    // A reference holding slot 5, generation 1 no longer matches once this makes it 2, even after
    // the slot is reused.
    ++table[slot_].gen;
    freeSlots().push_back(slot_);
}

} // namespace engine
