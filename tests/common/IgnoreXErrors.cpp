// Linked into test programs that open desktop windows. A JUCE application ignores X errors, as a plug-in's
// host does; a test program is neither. Without a window manager the X server lacks atoms that JUCE names
// when it opens a window, and Xlib's default handler would end the program on the first such request.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }

[[maybe_unused]] const auto previousHandler = XSetErrorHandler (ignoreXError);
} // namespace
