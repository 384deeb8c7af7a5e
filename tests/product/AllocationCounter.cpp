/*
 * Puts its own versions of the C allocation functions in front of glibc's, so a test can see how
 * often and for how much the heap is asked. Each replacement tallies first and then hands the work
 * to the matching glibc entry point. Nothing is tallied until a scope object raises its flag. Heap
 * calls are kept per thread, while bytes go into one atomic total shared by the whole process.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace
{
thread_local bool counting = false;
thread_local long heapCallsOnThisThread = 0;

std::atomic<bool> countingBytes { false };
std::atomic<long long> bytesAsked { 0 };

inline void note()
{
    if (counting)
        ++heapCallsOnThisThread;
}

inline void noteBytes (std::size_t size)
{
    if (countingBytes.load (std::memory_order_relaxed))
        bytesAsked.fetch_add ((long long) size, std::memory_order_relaxed);
}
} // namespace

#if ! TONEDIAL_SANITIZED
// glibc's own entry points, which its malloc and free forward to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) noexcept
{
    note();
    noteBytes (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    note();
    noteBytes (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    note();
    noteBytes (size);
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    note();
    noteBytes (size);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    note();
    noteBytes (size);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    note();
    noteBytes (size);
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

void free (void* p) noexcept
{
    // Freeing null does no heap work, so it does not count as a call.
    if (p != nullptr)
        note();
    __libc_free (p);
}
}
#endif

namespace allocations
{
// The tally is never reset: the scope remembers where it stood, and count() returns the
// difference. The destructor lowers the flag outright, so scopes on one thread must not be nested.
ScopedCount::ScopedCount() : start (heapCallsOnThisThread) { counting = true; }
ScopedCount::~ScopedCount() { counting = false; }
long ScopedCount::count() const { return heapCallsOnThisThread - start; }

ScopedBytes::ScopedBytes()
{
    // Zeroed before the flag goes up, so that no size noted inside the scope is wiped.
    bytesAsked = 0;
    countingBytes = true;
}

ScopedBytes::~ScopedBytes() { countingBytes = false; }
long long ScopedBytes::bytes() const { return bytesAsked.load(); }
} // namespace allocations
