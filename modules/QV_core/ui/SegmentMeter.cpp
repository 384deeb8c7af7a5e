#include "modules/QV_core/ui/SegmentMeter.h"

#include <algorithm>
#include <cmath>

namespace qv::segmentMeter
{
int litSegments (float level) noexcept
{
    // A level from the audio can be anything, NaN and infinities included: none lights nothing, past full
    // lights all, and only what lies between is rounded (a float that large or NaN has no int to become).
    if (! (level > 0.0f))
        return 0;

    // std::nearbyint under the default rounding mode takes halves to the even neighbour.
    return (int) std::nearbyint ((float) numSegments * std::min (level, 1.0f));
}

void draw (juce::Graphics& g, int width, int height, float level, juce::Colour lit, juce::Colour unlit)
{
    const auto w = (float) width, h = (float) height;
    const auto litCount = litSegments (level);

    for (int i = 0; i < numSegments; ++i)
    {
        g.setColour (i < litCount ? lit : unlit);
        g.fillRoundedRectangle (0.15f * w * (float) i, 0.0f, 0.1f * w, h, 0.05f * h);
    }
}
} // namespace qv::segmentMeter
