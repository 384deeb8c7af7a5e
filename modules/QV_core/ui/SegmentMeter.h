#pragma once

#include <JuceHeader.h>

namespace qv
{
/** The level meter every look draws: seven segments, each a tenth of the width wide at every 0.15 of it (the
    last one ends at the right edge), as high as the meter, with corners of 0.05 of its height. The first
    round(7 x level) segments are lit, so none at silence (or below it) and all seven at full level. */
namespace segmentMeter
{
constexpr int numSegments = 7;

/** How many segments a level lights; halves round to even (3.5 lights 4, 2.5 lights 2). NaN lights none, and a
    level past full (infinity too) lights all seven. */
int litSegments (float level) noexcept;

void draw (juce::Graphics& g, int width, int height, float level, juce::Colour lit, juce::Colour unlit);
} // namespace segmentMeter
} // namespace qv
