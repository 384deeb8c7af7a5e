#include <JuceHeader.h>
#include <gtest/gtest.h>

// Tests that touch JUCE need its message manager and a thread that counts as the message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
