// Kept apart from JUCE's headers: X11's names (Window, Font, Time) would clash with JUCE's.
#include "NativeWindowBackground.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

namespace qv
{
namespace
{
// X11 is loaded at run time, as JUCE loads it: the plug-in must still load in a host without a display. It
// stays loaded for the process's life, as JUCE's own handle keeps it anyway.
struct X11Calls
{
    X11Calls()
    {
        library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;

        openDisplay = reinterpret_cast<decltype (openDisplay)> (::dlsym (library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype (closeDisplay)> (::dlsym (library, "XCloseDisplay"));
        getAttributes = reinterpret_cast<decltype (getAttributes)> (::dlsym (library, "XGetWindowAttributes"));
        changeAttributes = reinterpret_cast<decltype (changeAttributes)> (::dlsym (library, "XChangeWindowAttributes"));
        flush = reinterpret_cast<decltype (flush)> (::dlsym (library, "XFlush"));
        setErrorHandler = reinterpret_cast<decltype (setErrorHandler)> (::dlsym (library, "XSetErrorHandler"));
        sync = reinterpret_cast<decltype (sync)> (::dlsym (library, "XSync"));
    }

    bool available() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && getAttributes != nullptr && changeAttributes != nullptr
               && flush != nullptr && setErrorHandler != nullptr && sync != nullptr;
    }

    void* library = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Status (*getAttributes) (Display*, ::Window, XWindowAttributes*) = nullptr;
    int (*changeAttributes) (Display*, ::Window, unsigned long, XSetWindowAttributes*) = nullptr;
    int (*flush) (Display*) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
};

// One 8-bit channel placed under a visual's mask.
unsigned long channel (std::uint8_t value, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;

    int bits = 0;
    while (((mask >> (shift + bits)) & 1) != 0)
        ++bits;

    const auto scaled = bits >= 8 ? (unsigned long) value << (bits - 8) : (unsigned long) value >> (8 - bits);
    return (scaled << shift) & mask;
}

// A window that went away meanwhile is no reason to stop the application.
int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

bool setNativeWindowBackground (void* nativeHandle, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const auto window = (::Window) reinterpret_cast<std::uintptr_t> (nativeHandle);
    if (window == 0)
        return false;

    static const X11Calls x11;
    if (! x11.available())
        return false;

    // A connection of our own: window attributes live in the server, whichever client sets them.
    auto* display = x11.openDisplay (nullptr);
    if (display == nullptr)
        return false;

    XWindowAttributes current {};
    auto done = x11.getAttributes (display, window, &current) != 0 && current.visual != nullptr;

    if (done)
    {
        XSetWindowAttributes attributes {};
        attributes.background_pixel = channel (red, current.visual->red_mask) | channel (green, current.visual->green_mask)
                                      | channel (blue, current.visual->blue_mask);

        // A visual with an alpha channel counts the bits outside the colour masks as alpha: keep them opaque.
        if (current.depth == 32)
            attributes.background_pixel |= 0xffffffffUL
                                           & ~(current.visual->red_mask | current.visual->green_mask | current.visual->blue_mask);

        attributes.bit_gravity = NorthWestGravity;

        const auto previous = x11.setErrorHandler (ignoreErrors);
        x11.changeAttributes (display, window, CWBackPixel | CWBitGravity, &attributes);
        x11.sync (display, False);
        x11.setErrorHandler (previous);
    }

    x11.closeDisplay (display);
    return done;
}
} // namespace qv
