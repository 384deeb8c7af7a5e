#pragma once

#include "bbd/BucketBrigadeLine.h"

#include <cstddef>
#include <vector>

namespace tessik::bbd
{

/** One bucket-brigade line per channel, all on one clock: the delay and the filter cutoff are set
    for every line at once, samples go in and out per channel. */
class BucketBrigadeDelay
{
public:
    explicit BucketBrigadeDelay (int stagesPerLine = BucketBrigadeLine::productStages) : numStages (stagesPerLine) {}

    /** Allocates numChannels lines (at least one) and clears them. */
    void prepare (double sampleRate, int numChannels);
    void reset() noexcept;

    void setDelaySamples (float delaySamples) noexcept;
    void setFilterCutoffHz (float cutoffHz) noexcept;

    float popSample (int channel) const noexcept { return lines[(std::size_t) channel].popSample(); }
    void pushSample (int channel, float x) noexcept { lines[(std::size_t) channel].pushSample (x); }

    int getNumChannels() const noexcept { return (int) lines.size(); }
    const BucketBrigadeLine& getLine (int channel) const noexcept { return lines[(std::size_t) channel]; }

private:
    int numStages;
    std::vector<BucketBrigadeLine> lines;
};

} // namespace tessik::bbd
