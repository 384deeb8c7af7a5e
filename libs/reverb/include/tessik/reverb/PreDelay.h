#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessik::reverb
{

/** A fractional delay of up to two channels with linear interpolation between the two samples around
    the delay: y[n] = x[n - d] + frac * (x[n - d - 1] - x[n - d]), d the whole samples of the delay.
    A delay of 0 passes the input through. The memory is a power of two, so a sample costs two masked
    reads and no division. */
class PreDelay
{
public:
    /** Allocates for delays up to maxDelaySamples and clears. */
    void prepare (int maxDelaySamples, int numChannels)
    {
        maxDelay = std::max (0, maxDelaySamples);
        size = 1;
        while (size < (uint32_t) maxDelay + 2)
            size <<= 1;
        memory.assign ((size_t) size * (size_t) std::max (1, numChannels), 0.0f);
        channels = std::max (1, numChannels);
        reset();
    }

    void reset() noexcept
    {
        std::fill (memory.begin(), memory.end(), 0.0f);
        writePos = 0;
    }

    int getMaximumDelaySamples() const noexcept { return maxDelay; }

    /** Clamped to [0, getMaximumDelaySamples()]; NaN means 0. */
    void setDelay (float delaySamples) noexcept
    {
        const float delay = delaySamples > 0.0f ? std::min (delaySamples, (float) maxDelay) : 0.0f;
        whole = (uint32_t) std::floor (delay);
        fraction = delay - (float) whole;
    }

    /** In place, numChannels of at most the prepared count. */
    void process (float* const* data, int numChannels, int numSamples) noexcept
    {
        const auto mask = size - 1;
        auto position = writePos;

        for (int ch = 0; ch < std::min (numChannels, channels); ++ch)
        {
            float* const line = memory.data() + (size_t) ch * size;
            float* const samples = data[ch];
            position = writePos;

            for (int i = 0; i < numSamples; ++i, ++position)
            {
                line[position & mask] = samples[i];
                const float newer = line[(position - whole) & mask];
                const float older = line[(position - whole - 1) & mask];
                samples[i] = newer + fraction * (older - newer);
            }
        }

        writePos = position;
    }

private:
    std::vector<float> memory;
    uint32_t size = 1, writePos = 0, whole = 0;
    int maxDelay = 0, channels = 1;
    float fraction = 0.0f;
};

} // namespace tessik::reverb
