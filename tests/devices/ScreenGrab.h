#pragma once

#include <cstdint>
#include <vector>

namespace devicetest
{
/** What the X server shows in an area of the screen (0xRRGGBB per pixel, row by row), read through a
    connection of the caller's own; empty when there is no display. Kept apart from JUCE's headers, whose
    names (Font, Time) clash with X11's. */
std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height);

/** The same for an area of one window (its native handle), with, for each pixel, whether the window itself
    shows there: tests running beside this one share the screen, and where one of their windows (or any other
    window) lies above this one, the screen shows that window instead. Both are read while the server is held
    still, so they describe one moment. */
struct ShownPixels
{
    std::vector<std::uint32_t> pixels;
    std::vector<bool> own;
};
ShownPixels grabWindowPixels (unsigned long window, int x, int y, int width, int height);
} // namespace devicetest
