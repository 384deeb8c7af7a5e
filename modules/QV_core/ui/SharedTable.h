#pragma once

#include <array>
#include <cstddef>

namespace qv
{
/** A fixed table of colours or fonts read by position (entry 0 first). Holders keep the tables through a
    juce::SharedResourcePointer, so one instance serves every window and goes away with its last holder.
*/
template <typename Entry, size_t numEntries>
struct SharedTable
{
    static constexpr size_t size = numEntries;

    std::array<Entry, numEntries> entries;

    Entry& operator[] (size_t index) noexcept             { return entries[index]; }
    const Entry& operator[] (size_t index) const noexcept { return entries[index]; }
};
} // namespace qv
