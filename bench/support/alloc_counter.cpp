// The C library's allocator wrapped with a counter. glibc exports its own entry points as
// __libc_*, so the wrappers forward there; the program's malloc is then ours for every library
// it loads, operator new included (libstdc++ allocates with malloc).
#include "bench/support/alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
std::atomic<std::uint64_t> g_allocations{0};
void counted() { g_allocations.fetch_add(1, std::memory_order_relaxed); }
} // namespace

std::uint64_t bench::allocationCount() { return g_allocations.load(std::memory_order_relaxed); }

extern "C" {

void* malloc(std::size_t size) {
    counted();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    counted();
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
    counted();
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    counted();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    counted();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    counted();
    void* p = __libc_memalign(alignment, size);
    if (!p && size != 0)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
