/*
 * Reads pixels from the X server's root window, which holds the screen as it is shown, over a
 * connection opened and closed within each call. For a single window it also walks the stacking
 * order and marks the pixels that windows above it cover. Without a display both functions return
 * empty results.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace devicetest
{
namespace
{
// The rectangle must lie on the screen, or XGetImage raises a BadMatch error. The mask keeps the
// low 24 bits of each pixel.
std::vector<std::uint32_t> readRoot (Display* display, int x, int y, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    if (auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t) (width * height));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back ((std::uint32_t) (XGetPixel (image, column, row) & 0xffffff));
        XDestroyImage (image);
    }
    return pixels;
}

// The child of the root that holds `window` (a window manager's frame, or the window itself without one).
Window topLevelOf (Display* display, Window window)
{
    // Climbs one parent at a time until the parent is the root. This is needed because the
    // stacking order is compared among the root's children, and under a window manager the app's
    // window is usually not one of them. Returns 0 if a query fails.
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;
        // Xlib allocates the list of children on each query, though only the parent is wanted
        // here.
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}
} // namespace

std::vector<std::uint32_t> grabScreenPixels (int x, int y, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    auto pixels = readRoot (display, x, y, width, height);
    XCloseDisplay (display);
    return pixels;
}

ShownPixels grabWindowPixels (unsigned long window, int x, int y, int width, int height)
{
    ShownPixels shown;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return shown;

    // From here until XUngrabServer no other client can move, raise or draw a window, so the
    // pixels and the stacking order belong together.
    XGrabServer (display);
    const auto top = topLevelOf (display, (Window) window);
    shown.pixels = readRoot (display, x, y, width, height);
    // All pixels start as the window's own, or as not its own when its top-level window was not
    // found; the loop below only takes pixels away.
    shown.own.assign (shown.pixels.size(), top != 0);

    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (top != 0 && XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        // Children come bottom to top: every viewable one after this window's lies above it.
        auto* const end = children + count;
        auto* above = std::find (children, end, top);
        for (above = above == end ? end : above + 1; above != end; ++above)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (display, *above, &a) == 0 || a.map_state != IsViewable)
                continue;

            // Clips the covering window to the area, in the area's coordinates. Its position is
            // the outer corner of its border and its width leaves the border out, hence twice the
            // border. With x = 100 and width = 120, a borderless window at 150 that is 100 wide
            // covers columns 50 to 119. A window beside the area gives an empty range.
            const auto left = std::max (a.x - x, 0), right = std::min (a.x + a.width + 2 * a.border_width - x, width);
            const auto upper = std::max (a.y - y, 0), lower = std::min (a.y + a.height + 2 * a.border_width - y, height);
            for (int row = upper; row < lower; ++row)
                for (int column = left; column < right; ++column)
                    shown.own[(size_t) (row * width + column)] = false;
        }
    }
    if (children != nullptr)
        XFree (children);

    XUngrabServer (display);
    XCloseDisplay (display);
    return shown;
}
} // namespace devicetest
