#pragma once

// A delay of whole and fractional samples with linear interpolation, one write position per
// channel: y[n] = x[n - d] + frac * (x[n - d - 1] - x[n - d]), d the whole samples of the delay.
// The same samples, bit for bit, as JUCE's DelayLine with linear interpolation (a fraction of 0
// still computes the blend, so a non-finite neighbour spreads as it did there); the memory is a
// power of two, so a sample costs two masked reads instead of two integer divisions.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tdsp
{
class LinearDelay
{
public:
    /** Allocates for delays up to maxDelaySamples on numChannels channels and clears. */
    void prepare (int maxDelaySamples, int numChannels)
    {
        maxDelay = std::max (0, maxDelaySamples);
        size = 1;
        while (size < (uint32_t) maxDelay + 2)
            size <<= 1;
        channels = std::max (1, numChannels);
        memory.assign ((size_t) size * (size_t) channels, 0.0f);
        positions.assign ((size_t) channels, 0);
        setDelay (delay);
    }

    void reset() noexcept
    {
        std::fill (memory.begin(), memory.end(), 0.0f);
        std::fill (positions.begin(), positions.end(), 0);
    }

    /** Limited to [0, the prepared maximum]. */
    void setDelay (float delaySamples) noexcept
    {
        delay = std::clamp (delaySamples, 0.0f, (float) maxDelay);
        whole = (uint32_t) std::floor (delay);
        fraction = delay - (float) whole;
    }

    float getDelay() const noexcept { return delay; }
    int getNumChannels() const noexcept { return channels; }

    /** Delays numSamples of one channel in place. */
    void process (float* samples, int numSamples, int channel) noexcept
    {
        if (channel < 0 || channel >= channels)
            return;

        float* const line = memory.data() + (size_t) channel * size;
        const uint32_t mask = size - 1;
        uint32_t position = positions[(size_t) channel];

        for (int i = 0; i < numSamples; ++i, ++position)
        {
            line[position & mask] = samples[i];
            const float newer = line[(position - whole) & mask];
            const float older = line[(position - whole - 1) & mask];
            samples[i] = newer + fraction * (older - newer);
        }

        positions[(size_t) channel] = position;
    }

private:
    std::vector<float> memory;
    std::vector<uint32_t> positions;
    uint32_t size = 1, whole = 0;
    int maxDelay = 0, channels = 1;
    float delay = 0.0f, fraction = 0.0f;
};

} // namespace tdsp
