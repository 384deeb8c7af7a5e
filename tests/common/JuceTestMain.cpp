#include "common/ScratchSpace.h"
#include "common/Screen.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

// Tests that touch JUCE need its message manager and a thread that counts as the message thread. The home
// and temp folders are this process's own before JUCE or any test asks for them, and JUCE opens the display
// DISPLAY names or none.
int main (int argc, char** argv)
{
    const scratch::ProcessHome home;
    tessiktest::useOnlyTheNamedDisplay();
    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    return result;
}
