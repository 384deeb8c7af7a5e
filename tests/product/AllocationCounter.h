#pragma once

// Counts heap allocations and frees made on the calling thread while a scope is open. The test program
// replaces malloc, free and their relatives (and so operator new and delete, which use them), so JUCE's own
// HeapBlock and every library in the process are seen too. Sanitizer builds bring allocators of their own and
// count nothing: tests skip their counts there (see `available`).
namespace allocations
{
constexpr bool available =
#if TONEDIAL_SANITIZED
    false;
#else
    true;
#endif

struct ScopedCount
{
    ScopedCount();
    ~ScopedCount();
    // Allocations and frees together.
    long count() const;

private:
    long start;
};

// Bytes asked of the heap on every thread while the scope is open: the sizes passed to malloc, calloc, realloc
// and the aligned forms (nothing is taken off for frees). Work a call hands to another thread, as the
// plug-in's prepare does to its message thread, is counted too. One such scope at a time.
struct ScopedBytes
{
    ScopedBytes();
    ~ScopedBytes();
    long long bytes() const;
};
} // namespace allocations
