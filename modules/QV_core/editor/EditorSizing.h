#pragma once

#include <JuceHeader.h>

#include <functional>
#include <optional>

namespace qv
{
/** What the editor needs to know of the screen it sits on. */
struct DisplayDetails
{
    juce::Rectangle<int> userArea;
    double scale = 1.0;
};

/** The display holding most of a rectangle in screen coordinates, or nothing when no screen is known
    (a headless session, or all screens just went away). */
using DisplayFinder = std::function<std::optional<DisplayDetails> (juce::Rectangle<int> screenBounds)>;

/** The desktop's own answer. */
std::optional<DisplayDetails> findDesktopDisplay (juce::Rectangle<int> screenBounds);

/** Every whole multiple of the canvas reduced by its greatest common divisor whose width lies between the
    two widths, ascending. */
juce::Array<juce::Point<int>> proportionalSizes (int baseWidth, int baseHeight, int minWidth, int maxWidth);

/** The width of the listed size nearest to target; a tie goes to the smaller one, outside the list's range
    the nearer end; 0 for an empty list. */
int snapToSupportedWidth (const juce::Array<juce::Point<int>>& sizes, int target);

/** The width of the largest listed size no wider than width that fits within area in both directions; the
    smallest listed width when none fits; width itself when nothing is listed. */
int largestWidthWithin (const juce::Array<juce::Point<int>>& sizes, int width, juce::Point<int> area);
} // namespace qv
