// The C library's allocator wrapped with a counter. glibc exports its own entry points as
// __libc_*, so the wrappers forward there; the program's malloc is then ours for every library
// it loads, operator new included (libstdc++ allocates with malloc).
#include "bench/support/alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <execinfo.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
// Counts calls, not live blocks: a request that fails still adds one, and so does a realloc.
// Constant initialisation makes it usable by allocations made before any constructor has run.
std::atomic<std::uint64_t> g_allocations{0};

constexpr int kDepth = 12;
struct Stack {
    void* frames[kDepth];
    int depth = 0;
    std::uint64_t count = 0;
};
Stack g_stacks[64];
int g_stackCount = 0;
bool g_tracing = false;
// Breaks the recursion malloc, counted(), trace(), malloc: an allocation made while a stack is
// being captured is still counted, but not traced. It is per thread, so one thread's capture
// doesn't hide another's allocations.
thread_local bool t_inTrace = false;

void trace() {
    if (!g_tracing || t_inTrace)
        return;
    t_inTrace = true;
    Stack s;
    s.depth = backtrace(s.frames, kDepth);
    // Depth is compared first, then the frames up to the first mismatch. Call paths that differ
    // only beyond the twelve innermost frames share one entry.
    for (int i = 0; i < g_stackCount; ++i) {
        Stack& o = g_stacks[i];
        bool same = o.depth == s.depth;
        for (int f = 0; same && f < s.depth; ++f)
            same = o.frames[f] == s.frames[f];
        if (same) {
            ++o.count;
            t_inTrace = false;
            return;
        }
    }
    // Once the table is full a new stack is dropped while known ones keep counting, so the printed
    // counts can add up to less than allocationCount().
    if (g_stackCount < 64) {
        s.count = 1;
        g_stacks[g_stackCount++] = s;
    }
    t_inTrace = false;
}

void counted() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    trace();
}
} // namespace

std::uint64_t bench::allocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void bench::setAllocationTracing(bool on) {
    if (on) {
        g_stackCount = 0;
        // The first backtrace loads the unwinder, which allocates: done before tracing starts.
        void* warm[2];
        t_inTrace = true;
        backtrace(warm, 2);
        t_inTrace = false;
    }
    g_tracing = on;
}

void bench::printAllocationTrace() {
    // Tracing stops first, so nothing allocated while printing changes the table being walked. It
    // stays off afterwards.
    g_tracing = false;
    std::fprintf(stderr, "-- allocation trace\n");
    for (int i = 0; i < g_stackCount; ++i) {
        std::fprintf(stderr, "== %llu allocations from:\n", static_cast<unsigned long long>(g_stacks[i].count));
        backtrace_symbols_fd(g_stacks[i].frames, g_stacks[i].depth, 2);
    }
}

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
    // A power of two shares no bit with its predecessor: 16 & 15 is 0, but 24 & 23 is 16 and is
    // refused. Refused calls are not counted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    counted();
    void* p = __libc_memalign(alignment, size);
    // Null is a failure only for a non-zero size. On failure the caller's pointer is left
    // untouched.
    if (!p && size != 0)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
