#pragma once

// A bare X server (Xvfb without a window manager) lacks the atoms a desktop's window manager creates, and
// JUCE 7.0.5 then sets window properties with atom 0, which the server rejects (BadAtom). Creating them
// first makes the server look like the desktops the application runs on. The connection stays open so that
// the server keeps them.
typedef struct _XDisplay Display;

namespace standalonetest
{
// On the server of $DISPLAY, through a connection kept for the life of the process; nothing without one.
void createWindowManagerAtoms();
// On the server of an open connection, which the caller keeps open.
void createWindowManagerAtoms (Display* display);
} // namespace standalonetest
