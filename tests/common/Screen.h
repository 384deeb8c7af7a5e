#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

// Tests that open windows need an X server; without one they skip, saying why, instead of crashing on the
// first window. Where DISPLAY is not set, JUCE tries the display :0 all the same, and on a machine that runs
// tests in parallel that is often another test's Xvfb, which goes away in the middle of this test and takes
// the process with it. A test process therefore uses the X server DISPLAY names, or none.
namespace tessiktest
{
// What DISPLAY is set to in place of nothing: a name no X server has, so JUCE finds no screen.
inline constexpr const char* noDisplayName = "none";

// Call first thing in main, before JUCE opens its display.
inline void useOnlyTheNamedDisplay()
{
    if (const char* name = std::getenv ("DISPLAY"); name == nullptr || *name == 0)
        ::setenv ("DISPLAY", noDisplayName, 1);
}

// Why this process has no screen to open a window on; empty when it has one.
inline std::string whyNoScreen()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        return {};

    const std::string name = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";
    const auto what = name.empty() || name == noDisplayName ? std::string ("DISPLAY is not set")
                                                            : "the X server of DISPLAY=" + name + " cannot be reached";
    return "needs a screen, and " + what + " (run it under xvfb-run)";
}
} // namespace tessiktest

// Skips the calling test (or fixture SetUp) when there is no screen.
#define TESSIK_SKIP_WITHOUT_SCREEN()                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (const auto tessikWhyNoScreen = tessiktest::whyNoScreen(); ! tessikWhyNoScreen.empty())                     \
            GTEST_SKIP() << tessikWhyNoScreen;                                                                         \
    } while (false)
