#pragma once

#include <algorithm>

/** Clamps a popup's size against a reference window (the editor, or a popup's current size): a popup asks
    for a size, never gets less than its minimum, unless even the minimum does not fit into the part of the
    reference that is kept, in which case it gets exactly that part. Built in place by its users. */
struct SmartResize
{
    /** The share of the reference kept free; a negative factor keeps nothing free. */
    float factor = 0.0f;
    float referenceWidth = 0.0f;
    float referenceHeight = 0.0f;

    float calculateAdjustedWidth (float width, float minimum) const noexcept { return adjusted (width, minimum, referenceWidth); }
    float calculateAdjustedHeight (float height, float minimum) const noexcept { return adjusted (height, minimum, referenceHeight); }

    /** Moves a position so that a box asked to be b wide at a ends where it would have ended when it is c
        wide instead; kept in this order of evaluation, as the popups were placed with it. */
    float calculateRelativeXPosition (float a, float b, float c) const noexcept
    {
        return referenceWidth - ((referenceWidth - (a + b)) + c);
    }

    float calculateRelativeYPosition (float a, float b, float c) const noexcept
    {
        return referenceHeight - ((referenceHeight - (a + b)) + c);
    }

private:
    float adjusted (float wanted, float minimum, float reference) const noexcept
    {
        const auto keep = factor < 0.0f ? 1.0f : 1.0f - std::min (1.0f, factor);
        const auto limit = keep * reference;
        return limit < minimum ? limit : std::max (wanted, minimum);
    }
};
