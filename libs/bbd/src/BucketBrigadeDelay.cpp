/*
 * Fans prepare, reset, delay and cutoff out to every channel's line, so that all lines share the
 * same settings.
 */
#include "bbd/BucketBrigadeDelay.h"

#include <algorithm>

namespace tessik::bbd
{

void BucketBrigadeDelay::prepare (double sampleRate, int numChannels)
{
    const auto count = (size_t) std::max (1, numChannels);
    if (lines.size() != count)
    {
        // Keep the delay and cutoff of existing lines; new ones take those of line 0.
        lines.resize (count, lines.empty() ? BucketBrigadeLine (numStages) : lines.front());
    }

    // Unchanged lines are prepared too, since the sample rate may differ.
    for (auto& line : lines)
        line.prepare (sampleRate);
}

void BucketBrigadeDelay::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
}

void BucketBrigadeDelay::setDelaySamples (float delaySamples) noexcept
{
    // Lines exist only after prepare; before that the loop does nothing and the value isn't kept.
    for (auto& line : lines)
        line.setDelaySamples (delaySamples);
}

void BucketBrigadeDelay::setFilterCutoffHz (float cutoffHz) noexcept
{
    for (auto& line : lines)
        line.setFilterCutoffHz (cutoffHz);
}

} // namespace tessik::bbd
