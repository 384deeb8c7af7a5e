#include "common/ScratchSpace.h"
#include "common/Screen.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

int main (int argc, char** argv)
{
    // The loaded plug-in writes its settings under HOME: this process's own, never the user's.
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
