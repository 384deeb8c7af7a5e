#pragma once

#include <cstdint>
#include <vector>

namespace devicetest
{
/** What the X server shows in an area of the screen (0xRRGGBB per pixel, row by row), read through a
    connection of the caller's own; empty when there is no display. Kept apart from JUCE's headers, whose
    names (Font, Time) clash with X11's. */
std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height);
} // namespace devicetest
