#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessiktest
{
// Once the X server has mapped the window `component` is on, asks the server to expose `component`'s area of
// it, as if something had covered it. The server sends that after all it sent the window before, among it the
// exposure of the whole window that mapping it brings, so once `component` has been painted again, JUCE has
// taken in every repaint the server asked for so far. A window is mapped when the server gets round to it:
// on a busy machine that may be after the window's first paints, and its exposure then repaints it whole in
// the middle of a test that counts what is drawn. False when there is no X server or the window never shows.
bool exposeOnceMapped (juce::Component& component);
} // namespace tessiktest
