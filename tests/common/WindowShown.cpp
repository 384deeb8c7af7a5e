#include "common/WindowShown.h"

#include "common/WaitFor.h"

#include <X11/Xlib.h>

namespace tessiktest
{
bool exposeOnceMapped (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

    // A connection of the test's own: JUCE's reads its events only when its socket has something to read.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto window = (::Window) peer->getNativeHandle();
    // JUCE sends its map request when its message loop runs.
    const bool mapped = testwait::pumpUntil ([&]
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    });

    if (mapped)
    {
        const auto area = peer->getComponent().getLocalArea (&component, component.getLocalBounds()).toFloat()
                          * (float) peer->getPlatformScaleFactor();
        const auto pixels = area.getSmallestIntegerContainer();
        XEvent event {};
        event.xexpose.type = Expose;
        event.xexpose.display = display;
        event.xexpose.window = window;
        event.xexpose.x = pixels.getX();
        event.xexpose.y = pixels.getY();
        event.xexpose.width = pixels.getWidth();
        event.xexpose.height = pixels.getHeight();
        XSendEvent (display, window, False, ExposureMask, &event);
        XSync (display, False);
    }

    XCloseDisplay (display);
    return mapped;
}
} // namespace tessiktest
