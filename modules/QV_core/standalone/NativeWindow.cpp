// Kept apart from JUCE's headers: X11's names (Window, Font, Time) would clash with JUCE's.
#include "NativeWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <optional>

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
        internAtom = reinterpret_cast<decltype (internAtom)> (::dlsym (library, "XInternAtom"));
        getProperty = reinterpret_cast<decltype (getProperty)> (::dlsym (library, "XGetWindowProperty"));
        changeProperty = reinterpret_cast<decltype (changeProperty)> (::dlsym (library, "XChangeProperty"));
        sendEvent = reinterpret_cast<decltype (sendEvent)> (::dlsym (library, "XSendEvent"));
        free = reinterpret_cast<decltype (free)> (::dlsym (library, "XFree"));
        queryTree = reinterpret_cast<decltype (queryTree)> (::dlsym (library, "XQueryTree"));
        getGeometry = reinterpret_cast<decltype (getGeometry)> (::dlsym (library, "XGetGeometry"));
        moveWindow = reinterpret_cast<decltype (moveWindow)> (::dlsym (library, "XMoveWindow"));
        translateCoordinates = reinterpret_cast<decltype (translateCoordinates)> (::dlsym (library, "XTranslateCoordinates"));
    }

    bool available() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && getAttributes != nullptr && changeAttributes != nullptr
               && flush != nullptr && setErrorHandler != nullptr && sync != nullptr && internAtom != nullptr
               && getProperty != nullptr && changeProperty != nullptr && sendEvent != nullptr && free != nullptr
               && queryTree != nullptr && getGeometry != nullptr && moveWindow != nullptr && translateCoordinates != nullptr;
    }

    void* library = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Status (*getAttributes) (Display*, ::Window, XWindowAttributes*) = nullptr;
    int (*changeAttributes) (Display*, ::Window, unsigned long, XSetWindowAttributes*) = nullptr;
    int (*flush) (Display*) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    int (*getProperty) (Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                        unsigned char**) = nullptr;
    int (*changeProperty) (Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    Status (*sendEvent) (Display*, ::Window, Bool, long, XEvent*) = nullptr;
    int (*free) (void*) = nullptr;
    Status (*queryTree) (Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned int*) = nullptr;
    Status (*getGeometry) (Display*, ::Drawable, ::Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                           unsigned int*) = nullptr;
    int (*moveWindow) (Display*, ::Window, int, int) = nullptr;
    Bool (*translateCoordinates) (Display*, ::Window, ::Window, int, int, int*, int*, ::Window*) = nullptr;
};

const X11Calls& x11()
{
    static const X11Calls calls;
    return calls;
}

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

    const auto& x11 = qv::x11();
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

namespace
{
// Asked for at every move and resize of the main window: one connection of our own for the process's life, as
// JUCE's own stays open anyway.
Display* stateConnection()
{
    static Display* const display = x11().available() ? x11().openDisplay (nullptr) : nullptr;
    return display;
}

::Window windowOf (void* nativeHandle)
{
    return (::Window) reinterpret_cast<std::uintptr_t> (nativeHandle);
}

// What reading and asking for the maximised state both need (EWMH): the window, on the connection of our own,
// its state property and the two marks that together say maximised.
struct MaximiseState
{
    Display* display = nullptr;
    ::Window window = 0;
    Atom property = 0, vertical = 0, horizontal = 0;
};

std::optional<MaximiseState> maximiseStateOf (void* nativeHandle)
{
    auto* display = stateConnection();
    const auto window = windowOf (nativeHandle);
    if (display == nullptr || window == 0)
        return {};

    const auto& x11 = qv::x11();
    return MaximiseState { display, window, x11.internAtom (display, "_NET_WM_STATE", False),
                           x11.internAtom (display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                           x11.internAtom (display, "_NET_WM_STATE_MAXIMIZED_HORZ", False) };
}
} // namespace

bool isNativeWindowMaximised (void* nativeHandle)
{
    const auto maximise = maximiseStateOf (nativeHandle);
    if (! maximise)
        return false;

    const auto& x11 = qv::x11();

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    const auto previous = x11.setErrorHandler (ignoreErrors);
    const auto read = x11.getProperty (maximise->display, maximise->window, maximise->property, 0, 64, False, XA_ATOM, &type,
                                       &format, &count, &remaining, &data);
    x11.setErrorHandler (previous);

    bool isVertical = false, isHorizontal = false;
    if (read == Success && data != nullptr && type == XA_ATOM && format == 32)
    {
        // Format 32 comes as longs, whatever their size.
        const auto* atoms = reinterpret_cast<const long*> (data);
        for (unsigned long i = 0; i < count; ++i)
        {
            isVertical = isVertical || (Atom) atoms[i] == maximise->vertical;
            isHorizontal = isHorizontal || (Atom) atoms[i] == maximise->horizontal;
        }
    }

    if (data != nullptr)
        x11.free (data);

    return isVertical && isHorizontal;
}

bool findNativeFrame (void* nativeHandle, NativeFrame& frame)
{
    auto* display = stateConnection();
    auto window = windowOf (nativeHandle);
    if (display == nullptr || window == 0)
        return false;

    const auto& x11 = qv::x11();
    const auto previous = x11.setErrorHandler (ignoreErrors);

    // Up from the window to the frame, the ancestor the root holds, whose place in the root is the frame's.
    bool found = false;
    for (int depth = 0; depth < 16; ++depth)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (x11.queryTree (display, window, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            x11.free (children);

        if (parent == root || parent == 0)
        {
            ::Window geometryRoot = 0, child = 0;
            unsigned int width = 0, height = 0, border = 0, depthBits = 0;
            XWindowAttributes attributes {};
            found = x11.getGeometry (display, window, &geometryRoot, &frame.frameX, &frame.frameY, &width, &height, &border, &depthBits) != 0
                    && x11.translateCoordinates (display, windowOf (nativeHandle), geometryRoot, 0, 0, &frame.windowX, &frame.windowY, &child) != 0
                    && x11.getAttributes (display, windowOf (nativeHandle), &attributes) != 0;
            // The place X gives is the outer corner of the frame's own border.
            frame.frameWidth = (int) (width + 2 * border);
            frame.frameHeight = (int) (height + 2 * border);
            frame.viewable = attributes.map_state == IsViewable;
            break;
        }
        window = parent;
    }

    x11.setErrorHandler (previous);
    return found;
}

bool moveNativeFrameTo (void* nativeHandle, int x, int y)
{
    auto* display = stateConnection();
    const auto window = windowOf (nativeHandle);
    if (display == nullptr || window == 0)
        return false;

    // A framed window that asks to move has its frame's corner put where it asked to be (its gravity is
    // NorthWest, X's default, which JUCE leaves alone).
    const auto& x11 = qv::x11();
    const auto previous = x11.setErrorHandler (ignoreErrors);
    x11.moveWindow (display, window, x, y);
    x11.sync (display, False);
    x11.setErrorHandler (previous);
    return true;
}

bool maximiseNativeWindow (void* nativeHandle)
{
    const auto maximise = maximiseStateOf (nativeHandle);
    if (! maximise)
        return false;

    const auto& x11 = qv::x11();
    auto* display = maximise->display;
    const auto window = maximise->window;

    const auto previous = x11.setErrorHandler (ignoreErrors);
    XWindowAttributes attributes {};
    auto done = x11.getAttributes (display, window, &attributes) != 0;

    if (done && attributes.map_state == IsUnmapped)
    {
        // Not shown yet: the window manager reads the state when it takes the window on.
        const long values[] = { (long) maximise->vertical, (long) maximise->horizontal };
        x11.changeProperty (display, window, maximise->property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (values), 2);
    }
    else if (done)
    {
        // Shown: only the window manager changes it, when asked (EWMH: a message to the root window).
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = maximise->property;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = (long) maximise->vertical;
        event.xclient.data.l[2] = (long) maximise->horizontal;
        event.xclient.data.l[3] = 1; // from an application
        x11.sendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    x11.sync (display, False);
    x11.setErrorHandler (previous);
    return done;
}
} // namespace qv
