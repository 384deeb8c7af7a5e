#include "modules/QV_core/ui/FloatPrecision.h"

#include <cmath>

void FloatPrecisionPositioner::setBoundsFloat (float x, float y, float width, float height)
{
    const auto left = std::floor (x);
    const auto top = std::floor (y);
    const auto right = std::ceil (x + width);
    const auto bottom = std::ceil (y + height);

    floatBounds = { juce::jlimit (-1.0f, 1.0f, x - left), juce::jlimit (-1.0f, 1.0f, y - top), width, height };
    localFloatBounds = floatBounds;

    owner->setBounds ((int) left, (int) top, (int) (right - left), (int) (bottom - top));
    // JUCE calls resized() only when the size changes; a move by a fraction of a pixel changes where the
    // owner draws inside unchanged bounds.
    owner->resized();
}
