#include "modules/QV_core/ui/SegmentMeter.h"

#include <cmath>

namespace qv::segmentMeter
{
int litSegments (float level) noexcept
{
    // std::nearbyint under the default rounding mode takes halves to the even neighbour.
    return (int) std::nearbyint ((float) numSegments * level);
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
