#pragma once

#include <atomic>

// Counts heap allocations made on the calling thread while a scope is open. The global operator new of the
// test program is replaced for this, so every allocation anywhere in the process is seen.
namespace allocations
{
struct ScopedCount
{
    ScopedCount();
    ~ScopedCount();
    long count() const;

private:
    long start;
};
} // namespace allocations
