#pragma once

#include <cstdlib>

// Where DISPLAY is not set, JUCE as installed opens the display :0 all the same (our patched copy only in an
// app), and on a machine that runs tests in parallel that is often another test's Xvfb, which goes away in the
// middle of this test and takes the process with it ("XIO: fatal IO error"). A test process, and any plug-in it
// loads, therefore uses the X server DISPLAY names, or none. Needs no JUCE, so the bare VST3 host uses it too.
namespace tessiktest
{
// What DISPLAY is set to in place of nothing: a name no X server has, so JUCE finds no screen.
inline constexpr const char* noDisplayName = "none";

// Call first thing in main, before JUCE (or a plug-in) opens its display.
inline void useOnlyTheNamedDisplay()
{
    if (const char* name = std::getenv ("DISPLAY"); name == nullptr || *name == 0)
        ::setenv ("DISPLAY", noDisplayName, 1);
}
} // namespace tessiktest
