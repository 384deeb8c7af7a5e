/*
 * Works out which editor sizes keep the canvas's proportions and which of them suits a wanted
 * width or a screen. proportionalSizes builds the list; snapToSupportedWidth and
 * largestWidthWithin search it and rely on its ascending order, one by bisection, the other by
 * scanning from the end.
 */
#include "EditorSizing.h"

namespace qv
{
std::optional<DisplayDetails> findDesktopDisplay (juce::Rectangle<int> screenBounds)
{
    // False marks the rectangle as logical rather than physical pixels.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds, false))
        return DisplayDetails { display->userArea, display->scale };
    return std::nullopt;
}

juce::Array<juce::Point<int>> proportionalSizes (int baseWidth, int baseHeight, int minWidth, int maxWidth)
{
    juce::Array<juce::Point<int>> sizes;
    if (baseWidth <= 0 || baseHeight <= 0)
        return sizes;

    int divisor = 1;
    // Counting down makes the first common divisor the greatest: 1200 by 800 stops at 400, giving
    // units of 3 by 2. Without a common divisor it stays 1.
    for (int n = std::min (baseWidth, baseHeight); n > 1; --n)
    {
        if (baseWidth % n == 0 && baseHeight % n == 0)
        {
            divisor = n;
            break;
        }
    }

    const int unitWidth = baseWidth / divisor;
    const int unitHeight = baseHeight / divisor;
    // Rounds up, while the last multiple rounds down: with a unit of 3, widths from 1000 to 2000
    // give multiples 334 to 666, that is 1002 to 1998.
    const int first = (minWidth + unitWidth - 1) / unitWidth;
    const int last = maxWidth / unitWidth;

    for (int k = first; k <= last; ++k)
        if (minWidth <= k * unitWidth && k * unitWidth <= maxWidth)
            sizes.add ({ k * unitWidth, k * unitHeight });

    return sizes;
}

int snapToSupportedWidth (const juce::Array<juce::Point<int>>& sizes, int target)
{
    if (sizes.isEmpty())
        return 0;
    if (target <= sizes.getFirst().x)
        return sizes.getFirst().x;
    if (target >= sizes.getLast().x)
        return sizes.getLast().x;

    // First width at or above the target; the range checks above keep it inside the list, above index 0.
    int low = 0, high = sizes.size() - 1;
    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (sizes.getReference (mid).x < target)
            low = mid + 1;
        else
            high = mid;
    }

    const int upper = sizes.getReference (low).x;
    if (upper == target)
        return upper;

    const int lower = sizes.getReference (low - 1).x;
    // The strict comparison sends ties down: 950 between 900 and 1000 gives 900.
    return (upper - target) < (target - lower) ? upper : lower;
}

int largestWidthWithin (const juce::Array<juce::Point<int>>& sizes, int width, juce::Point<int> area)
{
    if (sizes.isEmpty())
        return width;

    for (int i = sizes.size(); --i >= 0;)
    {
        const auto& size = sizes.getReference (i);
        if (size.x <= width && size.x <= area.x && size.y <= area.y)
            return size.x;
    }

    // This width may exceed both the wanted width and the area.
    return sizes.getFirst().x;
}
} // namespace qv
