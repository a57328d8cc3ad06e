// The backend's memory: blocks of a few sizes, kept on free lists when the backend lets them go and
// handed out again, so that pairs of shapes that meet and part over and over (characters walking
// past each other) cost no heap allocation once the world has warmed up. Installed before main,
// ahead of any backend allocation, because a block must go back to the allocator that made it.
#include "engine/physics/physics_internal.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace engine::physics_detail {
namespace {

// The header in front of each block: its size class (kBig for one taken from malloc as it is).
// Sixteen bytes keep the block as aligned as malloc's; the backend aligns further itself.
constexpr std::size_t kHeader = 16;
constexpr int kClasses = 12; // 32 bytes to 64 KiB
constexpr std::uint32_t kBig = 0xffffffffu;

struct FreeBlock {
    FreeBlock* next;
};

FreeBlock* g_free[kClasses] = {};
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

struct Guard {
    Guard() {
        while (g_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Guard() { g_lock.clear(std::memory_order_release); }
};

int classOf(std::size_t bytes) {
    std::size_t size = 32;
    for (int c = 0; c < kClasses; ++c, size <<= 1)
        if (bytes <= size)
            return c;
    return -1;
}

void* allocate(std::size_t size) {
    const std::size_t bytes = size + kHeader;
    const int c = classOf(bytes);
    unsigned char* block = nullptr;
    if (c < 0) {
        block = static_cast<unsigned char*>(std::malloc(bytes));
    } else {
        {
            Guard g;
            if (FreeBlock* f = g_free[c]) {
                g_free[c] = f->next;
                block = reinterpret_cast<unsigned char*>(f);
            }
        }
        if (!block)
            block = static_cast<unsigned char*>(std::malloc(std::size_t(32) << c));
    }
    if (!block)
        return nullptr;
    *reinterpret_cast<std::uint32_t*>(block) = c < 0 ? kBig : static_cast<std::uint32_t>(c);
    return block + kHeader;
}

void release(void* p) {
    if (!p)
        return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    const std::uint32_t c = *reinterpret_cast<std::uint32_t*>(block);
    if (c == kBig) {
        std::free(block);
        return;
    }
    Guard g;
    auto* f = reinterpret_cast<FreeBlock*>(block);
    f->next = g_free[c];
    g_free[c] = f;
}

const bool g_installed = [] {
    btAlignedAllocSetCustom(&allocate, &release);
    return true;
}();

} // namespace

bool backendAllocatorInstalled() {
    return g_installed;
}

} // namespace engine::physics_detail
