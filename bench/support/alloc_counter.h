// Counts heap allocations made by the whole process (operator new, malloc and friends, also
// inside Bullet and the standard library), so a benchmark can show that a steady-state frame
// allocates nothing. Link alloc_counter.cpp into the benchmark program; it replaces malloc.
#pragma once

#include <cstdint>

namespace bench {

// Allocations made since the program started.
std::uint64_t allocationCount();

// While tracing is on, the call stacks of allocations are gathered (up to 64 different ones);
// printAllocationTrace() writes them with their counts to standard error, for finding what
// allocates in a frame.
void setAllocationTracing(bool on);
void printAllocationTrace();

// Allocations made while the object lived.
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount()) {}
    std::uint64_t count() const { return allocationCount() - start_; }

private:
    std::uint64_t start_;
};

} // namespace bench
