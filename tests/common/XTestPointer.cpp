/*
 * Moves and clicks the X server's pointer through XTest, on a display connection that the
 * constructor opens and the destructor closes. Without a display or the extension, moveTo and
 * click do nothing.
 */
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tessiktest
{
struct XTestPointer::Connection
{
    Display* display = nullptr;
    bool hasXTest = false;
};

XTestPointer::XTestPointer() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);

    if (connection->display != nullptr)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        connection->hasXTest = XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor) != 0;
    }
}

XTestPointer::~XTestPointer()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XTestPointer::isAvailable() const noexcept
{
    return connection->display != nullptr && connection->hasXTest;
}

void XTestPointer::moveTo (int x, int y)
{
    if (! isAvailable())
        return;
    // Screen -1 means the screen the pointer is on, and the last 0 asks for no delay.
    XTestFakeMotionEvent (connection->display, -1, x, y, 0);
    XSync (connection->display, False);
}

void XTestPointer::click()
{
    if (! isAvailable())
        return;
    XTestFakeButtonEvent (connection->display, 1, True, 0);
    XTestFakeButtonEvent (connection->display, 1, False, 0);
    // Xlib buffers requests: this sends the press and the release and waits until the server has
    // handled both.
    XSync (connection->display, False);
}
} // namespace tessiktest
