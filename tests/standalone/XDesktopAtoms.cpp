/*
 * Interns window-manager atoms by name: the form without arguments opens its own connection and
 * passes it on to the other, which does the work.
 */
#include "XDesktopAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace standalonetest
{
void createWindowManagerAtoms()
{
    // Initialised once, so a null from the first call is kept.
    static Display* display = std::getenv ("DISPLAY") != nullptr ? XOpenDisplay (nullptr) : nullptr;
    createWindowManagerAtoms (display);
}

void createWindowManagerAtoms (Display* display)
{
    if (display == nullptr)
        return;

    // False makes the server create a missing name.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    XSync (display, False);
}
} // namespace standalonetest
