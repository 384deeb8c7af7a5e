#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Quillnote
{

/**
    A fixed-size queue that any number of threads may push into, the audio thread among them, and one
    thread drains. Pushing neither allocates nor locks nor waits: a full queue refuses the item.

    Each cell carries a sequence number that says whose turn it is: a producer claims a cell by moving
    the shared write position on, fills it and then publishes it; the consumer reads only published cells
    and hands them back one lap later.
*/
template <typename Item, std::size_t capacity>
class BoundedMpscQueue
{
    static_assert (capacity >= 2 && (capacity & (capacity - 1)) == 0, "capacity must be a power of two");

public:
    BoundedMpscQueue() noexcept
    {
        for (std::size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** False, leaving the queue unchanged, when it is full. */
    bool push (const Item& item) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto lag = (std::intptr_t) sequence - (std::intptr_t) position;

            if (lag == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lag < 0)
            {
                return false;
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    /** Consumer thread only. False when nothing is ready. */
    bool pop (Item& item) noexcept
    {
        auto& cell = cells[readPosition & mask];

        if (cell.sequence.load (std::memory_order_acquire) != readPosition + 1)
            return false;

        item = cell.item;
        cell.sequence.store (readPosition + capacity, std::memory_order_release);
        ++readPosition;
        return true;
    }

    /** Consumer thread only. */
    bool hasReadyItem() const noexcept
    {
        return cells[readPosition & mask].sequence.load (std::memory_order_acquire) == readPosition + 1;
    }

private:
    static constexpr std::size_t mask = capacity - 1;

    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        Item item {};
    };

    std::array<Cell, capacity> cells;
    alignas (64) std::atomic<std::size_t> writePosition { 0 };
    alignas (64) std::size_t readPosition = 0;
};

} // namespace Quillnote
