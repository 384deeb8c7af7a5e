#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "common/NamedDisplay.h"

#include <cstdlib>
#include <string>

// Tests that open windows need an X server; without one they skip, saying why, instead of crashing on the
// first window.
namespace tessiktest
{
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
