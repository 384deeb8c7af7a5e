#pragma once

// Plays a signal through the product processor as a host does, block by block, counting the heap calls made
// while it processes (see AllocationCounter.h).
#include "AllocationCounter.h"
#include "product/ToneDialProcessor.h"

#include <functional>
#include <vector>

namespace producttest
{
struct Played
{
    std::vector<float> out[2];
    long heapCalls = 0;
};

// Plays the input on both channels in blocks of blockSize (the last may be shorter); `beforeBlock` sees each
// block's first sample.
inline Played play (ToneDialProcessor& processor, const std::vector<float>& input, int blockSize,
                    const std::function<void (int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    Played played;
    for (int start = 0; start < (int) input.size(); start += blockSize)
    {
        const int n = std::min (blockSize, (int) input.size() - start);
        if (beforeBlock)
            beforeBlock (start);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        for (int ch = 0; ch < 2; ++ch)
            view.copyFrom (ch, 0, input.data() + start, n);
        {
            allocations::ScopedCount count;
            processor.processBlock (view, midi);
            played.heapCalls += count.count();
        }
        for (int ch = 0; ch < 2; ++ch)
            played.out[ch].insert (played.out[ch].end(), view.getReadPointer (ch), view.getReadPointer (ch) + n);
    }
    return played;
}
} // namespace producttest
