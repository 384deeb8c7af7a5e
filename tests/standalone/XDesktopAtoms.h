#pragma once

// A bare X server (Xvfb without a window manager) lacks the atoms a desktop's window manager creates, and
// JUCE 7.0.5 then sets window properties with atom 0, which the server rejects (BadAtom). Creating them
// first makes the server look like the desktops the application runs on. The connection stays open so that
// the server keeps them. Does nothing without a display.
namespace standalonetest
{
void createWindowManagerAtoms();
}
